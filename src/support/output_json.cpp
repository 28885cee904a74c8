#include <support/json/writer.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>

namespace support::output {

void print_json(const nlohmann::ordered_json& value) { println_raw(support::json::pretty(value)); }

void print_json_array(std::size_t count,
                      const std::function<void(support::json::Writer&, std::size_t)>& write_element) {
    constexpr std::size_t k_piece_size = 64 * 1024;
    support::json::Writer writer;
    writer.begin_array();
    for (std::size_t index = 0; index < count; ++index) {
        write_element(writer, index);
        if (writer.text().size() >= k_piece_size) {
            print_raw(writer.take());
        }
    }
    writer.end_array();
    println_raw(writer.take());
}

}  // namespace support::output
