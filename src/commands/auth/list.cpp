#include <commands/auth/list.hpp>

#include <nlohmann/json.hpp>

#include <config/instances.hpp>
#include <support/output.hpp>
#include <support/output_json.hpp>
#include <support/table.hpp>

namespace commands::auth::list {

support::Status run(const cli::AuthListArgs& args) {
    OV_TRY_ASSIGN(const auto store, ::config::instances::Instances::on_disk());
    OV_TRY_ASSIGN(const auto names, support::with_context(store.list(), "list instances"));
    OV_TRY_ASSIGN(const auto pointer, support::with_context(store.read_default_pointer(), "read default"));
    const auto is_default = [&](const std::string& name) { return pointer && *pointer == name; };

    if (args.json) {
        nlohmann::ordered_json instances = nlohmann::ordered_json::array();
        for (const std::string& name : names) {
            nlohmann::ordered_json entry = nlohmann::ordered_json::object();
            entry["name"] = name;
            entry["default"] = is_default(name);
            instances.push_back(std::move(entry));
        }
        support::output::print_json(instances);
        return {};
    }
    if (names.empty()) {
        support::output::println("No instances. Run `ov auth login --base-url <url>`.");
        return {};
    }
    support::table::Table table{{"DEFAULT", "NAME"}, {}};
    for (const std::string& name : names) {
        table.rows.push_back({is_default(name) ? "*" : "", name});
    }
    support::output::print_table(table);
    return {};
}

}  // namespace commands::auth::list
