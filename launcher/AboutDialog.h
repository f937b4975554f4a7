#pragma once
// The About box: dialog 103, modeless, one at a time. OK, Cancel or a click
// anywhere on it closes it.

#include "compat/ipc/MessageQueue.h"

namespace ovix {

// Shows box `shown` again while it is open, else a new About box owned by
// `owner`; a failure to make it is silent. The box shown, 0 when none is.
compat::WindowHandle showAboutDialog(compat::WindowHandle owner, compat::WindowHandle shown);

}  // namespace ovix
