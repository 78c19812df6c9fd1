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
    const std::string_view text = LoadString(id, language);
    std::string out;
    out.reserve(text.size() + argument.size() + reason.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const bool placeholder = text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2');
        if (!placeholder) {
            out.push_back(text[i]);
            continue;
        }
        out.append(text[i + 1] == '1' ? argument : reason);
        ++i;
    }
    return out;
}

void TellUser(UserInterface& ui, const Failure& failure, MessageIcon icon) {
    if (failure.message == StringId{}) return;
    if (failure.reason.empty())
        ui.ShowMessage(failure.message, failure.argument, icon);
    else
        ui.ShowMessageWithReason(failure.message, failure.argument, failure.reason, icon);
}

}  // namespace miravel
