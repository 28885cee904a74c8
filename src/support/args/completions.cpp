/*
 * Finalizes the given tree and hands the copy to the generator of the requested shell, returning
 * its script.
 */
#include <support/args/completion_shells.hpp>
#include <support/args/completions.hpp>

namespace support::args {

std::string completion_script(Shell shell, const Command& root, std::string_view bin_name) {
    // The levels point into the definition, so the finalized copy lives here.
    const Command finalized = finalize(root);
    switch (shell) {
        case Shell::bash:
            return completion::bash_script(finalized, bin_name);
        case Shell::elvish:
            return completion::elvish_script(finalized, bin_name);
        case Shell::fish:
            return completion::fish_script(finalized, bin_name);
        case Shell::powershell:
            return completion::powershell_script(finalized, bin_name);
        case Shell::zsh:
            return completion::zsh_script(finalized, bin_name);
    }
    // Reached only for a Shell value outside the five named cases, giving an empty script.
    return "";
}

}  // namespace support::args
