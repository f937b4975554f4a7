#include "addon/tests/AddonBrowserTest.h"

#include <stdlib.h>

#include <stdexcept>

#include "addon/browser/AddonClassIds.h"
#include "compat/browser/SimulatedInput.h"
#include "compat/store/RegistryKey.h"
#include "testing/RuntimeFolderTest.h"
#include "testing/browser/LoadedPage.h"

namespace ovix::testing {

namespace fs = std::filesystem;

std::string AddonBrowser::configText(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string text;
    for (const auto& [key, value] : lines)
        text += key + "=" + value + "\r\n";
    return text;
}

void AddonBrowser::start(bool ownFolders) {
    if (ownFolders) {
        fs::create_directories(m_folders / "config");
        setenv("XDG_CONFIG_HOME", (m_folders / "config").c_str(), 1);
        useRuntimeFolder(m_folders / "run");
    }
    compat::testing::forgetDeclaredPages();
    compat::activateOtherApplication();
}

void AddonBrowser::stop() {
    m_windows.clear();
    m_module.reset();
}

void AddonBrowser::install(const std::string& config) {
    const fs::path built = VANTILE_MODULE;
    m_addonFolder = m_folders / "addon";
    fs::create_directories(m_addonFolder);
    fs::copy_file(built, m_addonFolder / built.filename());
    fs::copy(built.parent_path() / "static", m_addonFolder / "static", fs::copy_options::recursive);
    writeFile(m_addonFolder / "vantile.config", config);
    m_module = std::make_unique<compat::ComModule>(m_addonFolder / built.filename());
    if (m_module->registerServer() != compat::S_OK)
        throw std::runtime_error("the add-on does not register");
}

std::string AddonBrowser::staticPageUrl(std::string_view name) const {
    return "file://" + (m_addonFolder / "static" / name).string();
}

void AddonBrowser::setInstallDirectory(const fs::path& folder) {
    const auto key = compat::RegistryKey::create(compat::RegistryHive::LocalMachine, "SOFTWARE\\Dastel\\Morvane");
    if (!key || !key->setString("Directory", folder.string()))
        throw std::runtime_error("cannot record the installation's folder");
}

compat::testing::BrowserWindow& AddonBrowser::openWindow(compat::testing::BrowserWindow::Options options) {
    m_windows.push_back(std::make_unique<compat::testing::BrowserWindow>(options));
    return *m_windows.back();
}

compat::HRESULT AddonBrowser::showBar(compat::testing::BrowserWindow& window, const compat::Guid& classId, bool show) {
    compat::HRESULT result = compat::E_FAIL;
    window.run([&] { result = window.browser().ShowBrowserBar(classId.toString(), show, std::int32_t{0}); });
    return result;
}

compat::WindowHandle AddonBrowser::bandWindow(compat::testing::BrowserWindow& window, const compat::Guid& classId) {
    compat::WindowHandle found = 0;
    if (auto band = window.addon(classId).as<compat::OleWindow>())
        window.run([&] { EXPECT_EQ(band->GetWindow(found), compat::S_OK); });
    return found;
}

compat::ComPtr<compat::testing::ScriptedBrowser> AddonBrowser::bandBrowser(compat::testing::BrowserWindow& window,
                                                                           const compat::Guid& classId) {
    const compat::WindowHandle band = bandWindow(window, classId);
    return band ? compat::testing::hostedBrowser(band) : compat::ComPtr<compat::testing::ScriptedBrowser>();
}

compat::testing::ScriptedBrowser::Outcome AddonBrowser::pageGoesTo(compat::testing::ScriptedBrowser& browser,
                                                                   const std::string& url) {
    const std::size_t at = browser.navigations().size();
    if (!browser.pageNavigates(url))
        throw std::runtime_error("the browser's window is gone");
    return browser.navigations().at(at).outcome;
}

bool AddonBrowser::showsEventually(compat::testing::ScriptedBrowser& browser, const std::string& url) {
    return eventually([&] { return browser.settle() && browser.location() == url; }, std::chrono::seconds(20));
}

bool AddonBrowser::retirePoller() {
    auto& window = openWindow();
    return showBar(window, kBarBandClassId, true) == compat::S_OK && window.close() &&
           eventually([&] { return m_module->canUnloadNow() == compat::S_OK; }, std::chrono::seconds(20));
}

}  // namespace ovix::testing
