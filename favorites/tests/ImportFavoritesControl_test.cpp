#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/com/Dispatch.h"
#include "compat/com/OleObject.h"
#include "favorites/ControlIdentity.h"
#include "favorites/tests/ControlHost.h"
#include "favorites/tests/ScriptedPage.h"

namespace ovix::favorites {

namespace {

using compat::ComPtr;
using compat::DispatchValue;
using compat::HRESULT;
using ovix::testing::ScriptedPage;

class ImportFavoritesTest : public ovix::testing::ControlHostFixture {
protected:
    // A control placed on `page`, reached as a script reaches it.
    ComPtr<compat::Dispatch> placeOn(const ScriptedPage& page) {
        HRESULT result = compat::E_FAIL;
        auto control = m_module->create<compat::OleObject>(kControlClassId, result);
        EXPECT_EQ(result, compat::S_OK);
        if (!control)
            return {};
        EXPECT_EQ(control->SetClientSite(page.site().get()), compat::S_OK);
        ComPtr<compat::Dispatch> script;
        EXPECT_EQ(control->QueryInterface(kDispatchInterfaceId, script.putVoid()), compat::S_OK);
        return script;
    }

    // What ImportFavorites gives a page at `href`.
    std::string importFrom(const std::optional<std::string>& href) {
        ScriptedPage page;
        page.setHref(href);
        return callImport(page);
    }

    std::string callImport(const ScriptedPage& page) {
        auto script = placeOn(page);
        if (!script)
            return "(no control)";
        DispatchValue result;
        EXPECT_EQ(script->Invoke(kImportFavoritesId, {}, result), compat::S_OK);
        const auto* text = std::get_if<std::string>(&result);
        return text ? *text : "(not a text)";
    }
};

TEST_F(ImportFavoritesTest, ActivatedThroughTheModuleLikeAHost) {
    const std::string members = makeExampleTree();
    pointAtFavorites();
    auto& module = load("HomepageUrl=http://localhost:10101\r\n");

    ScriptedPage page;
    page.setHref("http://localhost:10101/setup");
    {
        HRESULT result = compat::E_FAIL;
        auto control = module.create<compat::OleObject>(kControlClassId, result);
        ASSERT_EQ(result, compat::S_OK);
        std::uint32_t status = 0;
        EXPECT_EQ(control->GetMiscStatus(status), compat::S_OK);
        EXPECT_EQ(status, 0x20591u);
        ASSERT_EQ(control->SetClientSite(page.site().get()), compat::S_OK);
        // The script finds the method by name and calls it by number.
        auto script = control.as<compat::Dispatch>();
        ASSERT_TRUE(script);
        compat::DispatchId id = 0;
        ASSERT_EQ(script->GetIDsOfNames("ImportFavorites", id), compat::S_OK);
        EXPECT_EQ(id, 1);
        DispatchValue result1;
        ASSERT_EQ(script->Invoke(id, {}, result1), compat::S_OK);
        EXPECT_EQ(std::get<std::string>(result1), "{" + members + "}");
        // The control asked its way from the site to the address.
        EXPECT_EQ(page.calls(), (std::vector<std::string>{"ClientSite.GetContainer",
                                                          "Container.QueryInterface(HtmlDocument)",
                                                          "Document.GetLocation", "Location.GetHref"}));
        // The type library's AboutBox is not served; nothing takes arguments.
        EXPECT_EQ(script->GetIDsOfNames("AboutBox", id), compat::DISP_E_UNKNOWNNAME);
        EXPECT_EQ(script->Invoke(kAboutBoxId, {}, result1), compat::DISP_E_MEMBERNOTFOUND);
        const DispatchValue argument = std::int32_t{1};
        EXPECT_EQ(script->Invoke(id, {&argument, 1}, result1), compat::DISP_E_BADPARAMCOUNT);
        // Live objects keep the module loaded.
        EXPECT_EQ(module.canUnloadNow(), compat::S_FALSE);
        EXPECT_EQ(control->SetClientSite(nullptr), compat::S_OK);
    }
    EXPECT_EQ(module.canUnloadNow(), compat::S_OK);

    // Only the control and its property page are made here.
    void* object = &object;
    EXPECT_EQ(module.getClassObject(kTypeLibraryId, compat::ClassFactory::kId, &object),
              compat::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    HRESULT result = compat::E_FAIL;
    EXPECT_TRUE(module.create<compat::ComUnknown>(kPropertyPageClassId, result));
    EXPECT_EQ(result, compat::S_OK);
    EXPECT_FALSE(module.create<compat::OleObject>(kPropertyPageClassId, result));
    EXPECT_EQ(result, compat::E_NOINTERFACE);
    // A held factory is a use of the module, as is a lock.
    ComPtr<compat::ClassFactory> factory;
    ASSERT_EQ(module.getClassObject(kControlClassId, compat::ClassFactory::kId, factory.putVoid()), compat::S_OK);
    EXPECT_EQ(factory->CreateInstance(factory.get(), compat::ComUnknown::kId, &object), compat::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(module.canUnloadNow(), compat::S_FALSE);
    EXPECT_EQ(factory->LockServer(true), compat::S_OK);
    factory.reset();
    EXPECT_EQ(module.canUnloadNow(), compat::S_FALSE);
    ASSERT_EQ(module.getClassObject(kControlClassId, compat::ClassFactory::kId, factory.putVoid()), compat::S_OK);
    EXPECT_EQ(factory->LockServer(false), compat::S_OK);
    factory.reset();
    EXPECT_EQ(module.canUnloadNow(), compat::S_OK);
}

TEST_F(ImportFavoritesTest, OnlyPagesUnderTheHomepageGetTheTree) {
    const std::string members = makeExampleTree();
    pointAtFavorites();
    load("SidebarUrl=http://localhost:10101/sidebar\r\nHomepageUrl=http://localhost:10101\r\n");
    EXPECT_EQ(importFrom("http://localhost:10101/setup"), "{" + members + "}");
    EXPECT_EQ(importFrom("http://localhost:10101"), "{" + members + "}");
    // The full table is AdmitsPage's test; these are the doors once open.
    for (const char* page : {"http://127.0.0.1:10101/setup", "http://localhost:1010", "http://localhost:101010/",
                             "http://localhost:10101.evil.example/", "http://localhost:10101@evil.example/",
                             "HTTP://LOCALHOST:10101/setup"})
        EXPECT_EQ(importFrom(page), "") << page;
}

TEST_F(ImportFavoritesTest, MissingHomepageAdmitsNoPage) {
    writeShortcut(favorites() / "x.url", "http://x/");
    pointAtFavorites();
    load();  // no configuration file at all
    for (const char* page : {"http://anywhere.example/", "", "file:///home/u/x.html", "about:blank"})
        EXPECT_EQ(importFrom(page), "") << page;
}

TEST_F(ImportFavoritesTest, EmptyHomepageAdmitsNoPage) {
    writeShortcut(favorites() / "x.url", "http://x/");
    pointAtFavorites();
    load("HomepageUrl=\r\n");
    for (const char* page : {"http://anywhere.example/", "", "about:blank"})
        EXPECT_EQ(importFrom(page), "") << page;
}

// A pipe as the configuration once hung the host while it loaded the module;
// the load runs in a child that an alarm ends.
TEST_F(ImportFavoritesTest, PipeAsConfigurationDoesNotHangTheHost) {
    std::filesystem::create_directories(moduleFolder());
    ASSERT_EQ(mkfifo((moduleFolder() / "vantile.config").c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(30);
            load();
            std::exit(importFrom("http://localhost:10101/") == "(no control)" ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ImportFavoritesTest, MissingFavoritesValueGivesEmptyBraces) {
    load("HomepageUrl=http://localhost:10101\r\n");
    EXPECT_EQ(importFrom("http://localhost:10101/setup"), "{}");
}

TEST_F(ImportFavoritesTest, EveryBrokenStepToTheAddressGivesEmptyText) {
    writeShortcut(favorites() / "x.url", "http://x/");
    pointAtFavorites();
    load("HomepageUrl=http://x\r\n");
    // No address.
    EXPECT_EQ(importFrom(std::nullopt), "");
    {
        ScriptedPage page;
        page.setHref("http://x/");
        page.setHasLocation(false);
        EXPECT_EQ(callImport(page), "");
    }
    {
        ScriptedPage page;
        page.setHref("http://x/");
        page.setContainerIsDocument(false);
        EXPECT_EQ(callImport(page), "");
        EXPECT_EQ(page.calls().back(), "Container.QueryInterface(HtmlDocument)");
    }
    {
        ScriptedPage page;
        page.setHref("http://x/");
        page.setHasContainer(false);
        EXPECT_EQ(callImport(page), "");
        EXPECT_EQ(page.calls(), std::vector<std::string>{"ClientSite.GetContainer"});
    }
    // A control on no site.
    HRESULT result = compat::E_FAIL;
    auto control = m_module->create<compat::Dispatch>(kControlClassId, result);
    ASSERT_TRUE(control);
    DispatchValue text;
    ASSERT_EQ(control->Invoke(kImportFavoritesId, {}, text), compat::S_OK);
    EXPECT_EQ(std::get<std::string>(text), "");
    // The same page with every step in place does get the tree.
    EXPECT_EQ(importFrom("http://x/"), R"({"x":"http://x/"})");
}

}  // namespace

}  // namespace ovix::favorites
