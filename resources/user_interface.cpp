// The silent user interface that stands in where nobody presents the core,
// and the formatting of a message with a reason.
#include "resources/user_interface.h"

namespace miravel {

UserInterface& SilentUi() {
    // Stateless, so one instance serves every thread and lives to the end.
    static SilentUserInterface silent;
    return silent;
}

std::string FormatReasonedString(StringId id, Language language, std::string_view argument, std::string_view reason) {
    return ReplacePlaceholders(LoadString(id, language), {argument, reason});
}

void TellUser(UserInterface& ui, const Failure& failure, MessageIcon icon) {
    if (failure.message == StringId{}) return;
    if (failure.reason.empty())
        ui.ShowMessage(failure.message, failure.argument, icon);
    else
        ui.ShowMessageWithReason(failure.message, failure.argument, failure.reason, icon);
}

}  // namespace miravel
