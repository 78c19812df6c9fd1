// The silent user interface that stands in where nobody presents the core.
#include "resources/user_interface.h"

namespace miravel {

UserInterface& SilentUi() {
    // Stateless, so one instance serves every thread and lives to the end.
    static SilentUserInterface silent;
    return silent;
}

}  // namespace miravel
