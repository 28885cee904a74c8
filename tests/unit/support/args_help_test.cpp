#include <gtest/gtest.h>

#include <string>
#include <support/args/help.hpp>
#include <support/args/style.hpp>

namespace {

namespace sc = support::args;

sc::Command sample() {
    sc::Arg format{
        .id = "format",
        .long_name = "format",
        .kind = sc::ValueKind::choice,
        .possible_values = {{.name = "short", .help = "One line"}, {.name = "full", .help = "Everything"}},
        .help = "Output format",
        .default_value = "short"};
    sc::Arg token{.id = "token",
                  .long_name = "token",
                  .kind = sc::ValueKind::text,
                  .help = "Token",
                  .required = true,
                  .env = "SAMPLE_TOKEN"};
    sc::Arg secret{.id = "secret", .long_name = "secret", .help = "Hidden", .hidden = true};
    sc::Arg verbose{.id = "verbose",
                    .long_name = "verbose",
                    .short_name = 'v',
                    .kind = sc::ValueKind::count,
                    .help = "More output"};
    sc::Arg name{.id = "name", .kind = sc::ValueKind::text, .help = "Who", .index = 1};
    sc::Arg words{
        .id = "words", .kind = sc::ValueKind::text, .required = true, .index = 2, .takes_all = true};
    sc::Command show{
        .name = "show", .about = "Show one", .args = {format, token, secret, verbose, name, words}};
    return sc::finalize(sc::Command{.name = "sample",
                                    .about = "Sample tool",
                                    .version = "0.1",
                                    .subcommands = {show},
                                    .subcommand_required = true});
}

sc::CommandPath show_path(const sc::Command& root) { return {&root, &root.subcommands[0]}; }

TEST(CliHelp, ShortFormLayout) {
    const sc::Command root = sample();
    sc::EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        return name == "SAMPLE_TOKEN" ? std::optional<std::string>("t0k") : std::nullopt;
    };
    sc::RenderOptions options{.bin_name = "sample", .color = false, .width = 100, .env = &env};
    EXPECT_EQ(sc::render_help(show_path(root), sc::HelpForm::short_form, options),
              "Show one\n"
              "\n"
              "Usage: sample show [OPTIONS] --token <TOKEN> [NAME] <WORDS>...\n"
              "\n"
              "Arguments:\n"
              "  [NAME]      Who\n"
              "  <WORDS>...\n"
              "\n"
              "Options:\n"
              "      --format <FORMAT>  Output format [default: short] [possible values: short, full]\n"
              "      --token <TOKEN>    Token [env: SAMPLE_TOKEN=t0k]\n"
              "  -v, --verbose...       More output\n"
              "  -h, --help             Print help (see more with '--help')\n");
}

TEST(CliHelp, LongFormLayout) {
    const sc::Command root = sample();
    sc::RenderOptions options{.bin_name = "sample"};
    EXPECT_EQ(sc::render_help(show_path(root), sc::HelpForm::long_form, options),
              "Show one\n"
              "\n"
              "Usage: sample show [OPTIONS] --token <TOKEN> [NAME] <WORDS>...\n"
              "\n"
              "Arguments:\n"
              "  [NAME]\n"
              "          Who\n"
              "\n"
              "  <WORDS>...\n"
              "\n"
              "Options:\n"
              "      --format <FORMAT>\n"
              "          Output format\n"
              "\n"
              "          [default: short]\n"
              "\n"
              "          Possible values:\n"
              "          - short: One line\n"
              "          - full:  Everything\n"
              "\n"
              "      --token <TOKEN>\n"
              "          Token\n"
              "\n"
              "          [env: SAMPLE_TOKEN=]\n"
              "\n"
              "  -v, --verbose...\n"
              "          More output\n"
              "\n"
              "  -h, --help\n"
              "          Print help (see a summary with '-h')\n");
}

TEST(CliHelp, RootListsCommandsAndVersion) {
    const sc::Command root = sample();
    EXPECT_EQ(sc::render_help({&root}, sc::HelpForm::long_form, sc::RenderOptions{.bin_name = "s.exe"}),
              "Sample tool\n"
              "\n"
              "Usage: s.exe <COMMAND>\n"
              "\n"
              "Commands:\n"
              "  show  Show one\n"
              "  help  Print this message or the help of the given subcommand(s)\n"
              "\n"
              "Options:\n"
              "  -h, --help     Print help\n"
              "  -V, --version  Print version\n");
}

TEST(CliHelp, LongHelpTextsWrapUnderTheirColumn) {
    const std::string long_text = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    sc::Command root = sc::finalize(
        sc::Command{.name = "w", .args = {sc::Arg{.id = "x", .long_name = "x", .help = long_text}}});
    EXPECT_EQ(
        sc::render_help({&root}, sc::HelpForm::short_form, sc::RenderOptions{.bin_name = "w", .width = 40}),
        "Usage: w [OPTIONS]\n"
        "\n"
        "Options:\n"
        "      --x     alpha beta gamma delta\n"
        "              epsilon zeta eta theta\n"
        "              iota kappa\n"
        "  -h, --help  Print help\n");

    // When the option column takes much of a narrow width, help moves below it.
    sc::Command wide = sc::finalize(sc::Command{.name = "w",
                                                .args = {sc::Arg{.id = "x",
                                                                 .long_name = "a-rather-long-option-name",
                                                                 .kind = sc::ValueKind::text,
                                                                 .help = long_text}}});
    EXPECT_EQ(
        sc::render_help({&wide}, sc::HelpForm::short_form, sc::RenderOptions{.bin_name = "w", .width = 40}),
        "Usage: w [OPTIONS]\n"
        "\n"
        "Options:\n"
        "      --a-rather-long-option-name <X>\n"
        "          alpha beta gamma delta epsilon\n"
        "          zeta eta theta iota kappa\n"
        "  -h, --help\n"
        "          Print help\n");
}

TEST(CliHelp, StylesOnlyWhenColored) {
    const sc::Command root = sample();
    std::string plain = sc::render_help(show_path(root), sc::HelpForm::short_form, {.bin_name = "sample"});
    std::string colored =
        sc::render_help(show_path(root), sc::HelpForm::short_form, {.bin_name = "sample", .color = true});
    EXPECT_EQ(plain.find('\x1b'), std::string::npos);
    EXPECT_NE(colored.find("\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1msample\x1b[0m \x1b[1mshow\x1b[0m"),
              std::string::npos)
        << colored;
    EXPECT_NE(colored.find("\x1b[1m--format\x1b[0m <FORMAT>  Output format"), std::string::npos) << colored;
}

TEST(CliHelp, UsageLines) {
    const sc::Command root = sample();
    sc::RenderOptions options{.bin_name = "sample"};
    EXPECT_EQ(sc::render_usage({&root}, options), "sample <COMMAND>");
    EXPECT_EQ(sc::render_required_usage(show_path(root), options), "sample show --token <TOKEN> <WORDS>...");
    const sc::Command& help = root.subcommands[1];
    EXPECT_EQ(sc::render_usage({&root, &help}, options), "sample help [COMMAND]...");
}

}  // namespace
