// The main window's own commands: the Help menu's three ways into the help
// book, the About box and File > Configuration.  They need no document
// window and are always enabled; only a window can show what they show, so
// they ask the command input, and where nothing is shown (the command
// line) they do nothing.
#include "editor/command_groups.h"

namespace miravel {

namespace {

constexpr CommandResult kDone{CommandOutcome::Done, false};
constexpr CommandResult kIgnored{CommandOutcome::Ignored, false};

class MainWindowCommand : public EditorCommand {
public:
    using EditorCommand::EditorCommand;
    bool NeedsDocumentWindow() const override { return false; }
};

class HelpCommand final : public MainWindowCommand {
public:
    HelpCommand(int id, HelpRequest request) : MainWindowCommand(id), request_(request) {}
    CommandResult Execute(const CommandContext& c) const override {
        return c.input.ShowHelp(request_) ? kDone : kIgnored;
    }

private:
    HelpRequest request_;
};

class AboutCommand final : public MainWindowCommand {
public:
    AboutCommand() : MainWindowCommand(kCmdAbout) {}
    CommandResult Execute(const CommandContext& c) const override { return c.input.ShowAbout() ? kDone : kIgnored; }
};

class ConfigurationCommand final : public MainWindowCommand {
public:
    ConfigurationCommand() : MainWindowCommand(kCmdConfiguration) {}
    CommandResult Execute(const CommandContext& c) const override {
        return c.input.ShowConfiguration() ? kDone : kIgnored;
    }
};

const HelpCommand kHelpContents(kCmdHelpContents, HelpRequest::StartPage);
const HelpCommand kHelpTopics(kCmdHelpTopics, HelpRequest::Contents);
const HelpCommand kHelpIndex(kCmdHelpIndex, HelpRequest::Index);
const AboutCommand kAbout;
const ConfigurationCommand kConfiguration;

const EditorCommand* const kMainWindowCommands[] = {&kHelpContents, &kHelpTopics, &kHelpIndex, &kAbout,
                                                    &kConfiguration};

}  // namespace

std::span<const EditorCommand* const> command_groups::MainWindowCommands() { return kMainWindowCommands; }

}  // namespace miravel
