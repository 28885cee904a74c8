#include <algorithm>
#include <cctype>
#include <support/args/command.hpp>

namespace support::args {

namespace {

Arg help_arg() {
    return Arg{
        .id = "help", .long_name = "help", .short_name = 'h', .kind = ValueKind::help, .help = "Print help"};
}

Arg version_arg() {
    return Arg{.id = "version",
               .long_name = "version",
               .short_name = 'V',
               .kind = ValueKind::version,
               .help = "Print version"};
}

Command help_subcommand() {
    return Command{
        .name = "help",
        .about = "Print this message or the help of the given subcommand(s)",
        .args = {Arg{.id = "subcommand",
                     .value_name = "COMMAND",
                     .kind = ValueKind::text,
                     .help = "Print help for the subcommand(s)",
                     .index = 1,
                     .takes_all = true}},
        .kind = CommandKind::help,
        .finalized = true,
    };
}

bool has_id(const Command& command, std::string_view id) {
    return std::ranges::any_of(command.args, [&](const Arg& arg) { return arg.id == id; });
}

bool uses_short(const Command& command, char short_name) {
    return std::ranges::any_of(command.args, [&](const Arg& arg) { return arg.short_name == short_name; });
}

bool uses_long(const Command& command, std::string_view long_name) {
    return std::ranges::any_of(command.args, [&](const Arg& arg) { return arg.long_name == long_name; });
}

void finalize_level(Command& command, std::vector<Arg> inherited) {
    for (const Arg& arg : command.args) {
        if (arg.global) {
            inherited.push_back(arg);
        }
    }
    std::vector<Arg> copies;
    for (const Arg& global : inherited) {
        if (has_id(command, global.id) ||
            (!global.long_name.empty() && uses_long(command, global.long_name))) {
            continue;
        }
        Arg copy = global;
        // A level's own short form (list's -q for --query) wins over the global one.
        if (copy.short_name && uses_short(command, *copy.short_name)) {
            copy.short_name.reset();
        }
        copies.push_back(std::move(copy));
    }
    for (Arg& copy : copies) {
        command.args.push_back(std::move(copy));
    }
    command.args.push_back(help_arg());
    for (Command& sub : command.subcommands) {
        finalize_level(sub, inherited);
    }
    if (!command.subcommands.empty()) {
        command.subcommands.push_back(help_subcommand());
    }
    command.finalized = true;
}

}  // namespace

Command finalize(Command root) {
    if (root.finalized) {
        return root;
    }
    std::vector<Command> subs = std::move(root.subcommands);
    root.subcommands.clear();
    root.args.push_back(help_arg());
    if (!root.version.empty()) {
        root.args.push_back(version_arg());
    }
    std::vector<Arg> globals;
    for (const Arg& arg : root.args) {
        if (arg.global) {
            globals.push_back(arg);
        }
    }
    for (Command& sub : subs) {
        finalize_level(sub, globals);
        root.subcommands.push_back(std::move(sub));
    }
    if (!root.subcommands.empty()) {
        root.subcommands.push_back(help_subcommand());
    }
    root.finalized = true;
    return root;
}

std::string value_name(const Arg& arg) {
    if (!arg.value_name.empty()) {
        return arg.value_name;
    }
    std::string name = arg.id;
    std::ranges::transform(name, name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

bool takes_value(const Arg& arg) {
    switch (arg.kind) {
        case ValueKind::text:
        case ValueKind::path:
        case ValueKind::u32:
        case ValueKind::choice:
            return true;
        case ValueKind::flag:
        case ValueKind::count:
        case ValueKind::help:
        case ValueKind::version:
            return false;
    }
    return false;
}

std::string display_name(const Arg& arg) {
    if (arg.index) {
        std::string name = arg.required ? "<" + value_name(arg) + ">" : "[" + value_name(arg) + "]";
        return arg.takes_all ? name + "..." : name;
    }
    std::string name = arg.long_name.empty() ? std::string("-") + *arg.short_name : "--" + arg.long_name;
    if (takes_value(arg)) {
        name += " <" + value_name(arg) + ">";
    } else if (arg.kind == ValueKind::count) {
        name += "...";
    }
    return name;
}

const Command* find_subcommand(const Command& command, std::string_view name) {
    for (const Command& sub : command.subcommands) {
        if (sub.name == name) {
            return &sub;
        }
    }
    return nullptr;
}

}  // namespace support::args
