/*
 * Writes and removes component registration keys under kClassesRoot of the current-user hive,
 * through RegistryKey. The private helpers setDefault, makeKey and removeKey turn a subkey into a
 * full path with classesPath. The register functions chain these helpers with &&, so the first
 * failed write stops the rest and returns false, leaving the keys already written in place. The
 * unregister functions go on past a failure and return true only when every removal succeeded. A
 * missing key counts as removed.
 */
#include "compat/com/ComRegistration.h"

#include <cstdio>

namespace compat {

namespace {

std::string hex(std::uint32_t value) {
    char text[9];
    // Lowercase hex without leading zeros, e.g. 0x409 gives "409". Eight digits and the terminator
    // always fit in 9 bytes.
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string versionText(const TypeLibraryEntry& library) {
    // Decimal major and minor, "1.0" with the defaults.
    return std::to_string(library.major) + "." + std::to_string(library.minor);
}

// Makes the key (and its parents) and sets its default value.
bool setDefault(std::string_view subkey, std::string_view text) {
    const auto key = RegistryKey::create(kClassesHive, classesPath(subkey));
    // The key is created with its parents; the empty value name sets its default value.
    return key && key->setString("", text);
}

// Makes the key (and its parents) without a value.
bool makeKey(std::string_view subkey) {
    return RegistryKey::create(kClassesHive, classesPath(subkey)).has_value();
}

// Removes a key with its subkeys; true also when it was not there.
bool removeKey(std::string_view subkey) {
    const auto path = classesPath(subkey);
    // A key that cannot be opened counts as already gone.
    if (!RegistryKey::open(kClassesHive, path))
        return true;
    return RegistryKey::removeTree(kClassesHive, path);
}

std::string classKey(const Guid& classId) {
    return "CLSID\\" + classId.toString();
}

std::string interfaceKey(const TypeLibraryEntry::Interface& entry) {
    return "Interface\\" + entry.id.toString();
}

bool registerProgIds(const Guid& classId, const ClassEntry::ProgIds& progIds) {
    const auto key = classKey(classId);
    const auto& versioned = progIds.versioned;
    const auto& independent = progIds.versionIndependent;
    // Each key is written only after the one before succeeded. The version-independent key's
    // CurVer names the versioned key.
    return setDefault(key + "\\ProgID", progIds.classProgId) &&
           setDefault(key + "\\VersionIndependentProgID", progIds.classVersionIndependentProgId) &&
           setDefault(versioned.name, versioned.text) && setDefault(versioned.name + "\\CLSID", classId.toString()) &&
           setDefault(independent.name, independent.text) &&
           setDefault(independent.name + "\\CLSID", classId.toString()) &&
           setDefault(independent.name + "\\CurVer", versioned.name);
}

}  // namespace

RegistryLock lockRegistration() {
    return RegistryLock("registration");
}

std::string classesPath(std::string_view subkey) {
    return std::string(kClassesRoot) + "\\" + std::string(subkey);
}

bool registerTypeLibrary(const TypeLibraryEntry& library, const std::filesystem::path& module) {
    const auto version = "TypeLib\\" + library.id.toString() + "\\" + versionText(library);
    bool ok = setDefault(version, library.description) && setDefault(version + "\\FLAGS", "0") &&
              setDefault(version + "\\HELPDIR", module.parent_path().string()) &&
              setDefault(version + "\\" + hex(library.locale) + "\\linux", module.string());
    for (const auto& entry : library.interfaces) {
        // Stops at the first failure, including a failure in the library's own keys.
        if (!ok)
            break;
        const auto key = interfaceKey(entry);
        ok = setDefault(key, entry.name) && setDefault(key + "\\TypeLib", library.id.toString());
        if (ok) {
            // The TypeLib key was just written; it is reopened to add a named "Version" value
            // beside its default.
            const auto typeLib = RegistryKey::open(kClassesHive, classesPath(key + "\\TypeLib"));
            ok = typeLib && typeLib->setString("Version", versionText(library));
        }
    }
    return ok;
}

bool unregisterTypeLibrary(const TypeLibraryEntry& library) {
    bool ok = removeKey("TypeLib\\" + library.id.toString() + "\\" + versionText(library));
    for (const auto& entry : library.interfaces)
        ok = removeKey(interfaceKey(entry)) && ok;
    return ok;
}

bool registerClass(const ClassEntry& entry, const std::filesystem::path& module) {
    const auto key = classKey(entry.id);
    // The class key is rewritten whole, so no entry of an older version stays.
    if (!removeKey(key) || !setDefault(key, entry.typeName) || !setDefault(key + "\\InprocServer32", module.string()))
        return false;
    const auto server = RegistryKey::open(kClassesHive, classesPath(key + "\\InprocServer32"));
    // The threading model is a named value on InprocServer32, not a default value.
    if (!server || !server->setString("ThreadingModel", entry.threadingModel))
        return false;
    // A single ProgID is registered only when one is named.
    if (!entry.progId.empty()) {
        if (!setDefault(key + "\\ProgID", entry.progId) || !setDefault(entry.progId, entry.typeName) ||
            !setDefault(entry.progId + "\\CLSID", entry.id.toString()))
            return false;
    }
    if (entry.progIds && !registerProgIds(entry.id, *entry.progIds))
        return false;
    // Programmable becomes an empty key, and TypeLib names the library's id.
    if ((entry.programmable && !makeKey(key + "\\Programmable")) ||
        (entry.typeLibrary && !setDefault(key + "\\TypeLib", entry.typeLibrary->toString())))
        return false;
    // A class that is not a control is complete here.
    if (!entry.control)
        return true;
    const auto& control = *entry.control;
    // A control's TypeLib is written after any from entry.typeLibrary, so it is the one that
    // stays. ToolboxBitmap32 reads "<module>, <n>", e.g. ", 1" after the path with the default
    // bitmap.
    return setDefault(key + "\\Control", "") && setDefault(key + "\\MiscStatus", "0") &&
           setDefault(key + "\\MiscStatus\\1", std::to_string(control.miscStatus)) &&
           setDefault(key + "\\ToolboxBitmap32", module.string() + ", " + std::to_string(control.toolboxBitmap)) &&
           setDefault(key + "\\TypeLib", control.typeLibrary.toString()) &&
           setDefault(key + "\\Version", control.typeLibraryVersion);
}

bool unregisterClass(const ClassEntry& entry) {
    const bool classGone = removeClassKey(entry.id);
    // An empty progId means there is nothing to remove, and that counts as success.
    bool progIdsGone = entry.progId.empty() || removeKey(entry.progId);
    if (entry.progIds)
        progIdsGone = removeKey(entry.progIds->versioned.name) && removeKey(entry.progIds->versionIndependent.name) &&
                      progIdsGone;
    return classGone && progIdsGone;
}

bool removeClassKey(const Guid& classId) {
    return removeKey(classKey(classId));
}

bool registerCategory(const Guid& category, std::uint32_t locale, std::string_view description) {
    const auto key = RegistryKey::create(kClassesHive, classesPath("Component Categories\\" + category.toString()));
    // The value name is the locale in hex. A description of 200 characters keeps only its first
    // 127.
    return key && key->setString(hex(locale), description.substr(0, 127));
}

bool addClassToCategory(const Guid& classId, const Guid& category) {
    // Creates Implemented Categories as well, when the class has no categories yet.
    return makeKey(classKey(classId) + "\\Implemented Categories\\" + category.toString());
}

bool removeClassFromCategory(const Guid& classId, const Guid& category) {
    // Only the category's subkey goes; Implemented Categories stays, even when empty.
    return removeKey(classKey(classId) + "\\Implemented Categories\\" + category.toString());
}

}  // namespace compat
