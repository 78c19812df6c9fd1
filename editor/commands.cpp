// The lookup from a command identifier to its object, and the rule every
// menu, accelerator and tool button follows: a disabled command is not run,
// nor one that needs a document window where there is none.
#include "editor/commands.h"

#include <vector>

#include "editor/command_groups.h"

namespace miravel {

std::span<const EditorCommand* const> AllCommands() {
    static const std::vector<const EditorCommand*> all = [] {
        std::vector<const EditorCommand*> v;
        for (auto group : {command_groups::EditCommands(), command_groups::PlayCommands(),
                           command_groups::FadeCommands(), command_groups::ZoomCommands(),
                           command_groups::KeyCommands(), command_groups::SilenceCommands(),
                           command_groups::FileCommands(), command_groups::DisplayCommands(),
                           command_groups::MainWindowCommands()})
            v.insert(v.end(), group.begin(), group.end());
        return v;
    }();
    return all;
}

const EditorCommand* FindCommand(int id) {
    for (const EditorCommand* command : AllCommands())
        if (command->Id() == id) return command;
    return nullptr;
}

CommandResult RunCommand(int id, const CommandContext& c) {
    const EditorCommand* command = FindCommand(id);
    if (!command || (command->NeedsDocumentWindow() && !c.document) || !command->IsEnabled(c))
        return {CommandOutcome::NotEnabled, false};
    return command->Execute(c);
}

CommandInput& NoCommandInput() {
    static CommandInput none;
    return none;
}

}  // namespace miravel
