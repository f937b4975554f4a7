#include "launcher/AboutDialog.h"

#include "compat/desktop/Dialog.h"
#include "compat/desktop/MessageBox.h"
#include "launcher/LauncherResources.h"

namespace ovix {

namespace {

std::intptr_t aboutProcedure(compat::WindowHandle dialog, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    const auto low = static_cast<std::intptr_t>(wParam & 0xFFFF);
    switch (message) {
        case compat::WM_INITDIALOG:
            return 1;
        case compat::WM_COMMAND:
            if (low != compat::IDOK && low != compat::IDCANCEL)
                return 0;
            compat::EndDialog(dialog, low);
            return 1;
        case compat::WM_LBUTTONUP:
            compat::EndDialog(dialog, low);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

compat::WindowHandle showAboutDialog(compat::WindowHandle owner, compat::WindowHandle shown) {
    // Its OK may never come (a desktop shows it as a notice): a box made at
    // each command would stay for good.
    if (shown != 0 && compat::ShowDialog(shown, compat::SW_SHOW))
        return shown;
    const auto dialog = compat::CreateDialog(aboutDialogResource(), owner, aboutProcedure);
    if (dialog == 0)
        return 0;
    auto styles = *compat::dialogStyles(dialog);
    styles.style |= compat::WS_POPUP;
    styles.exStyle &= compat::WS_EX_CLIENTEDGE;
    compat::setDialogStyles(dialog, styles);
    compat::ShowDialog(dialog, compat::SW_SHOW);
    return dialog;
}

}  // namespace ovix
