// The Windows layer on a Windows system (Wine in CI): the census against real processes,
// the ANSI code page, the choice of the program folder and the user's Run key. Plain C++, so that
// the cross compiler needs no test library: each failed check is printed and the exit status counts
// them.
#include "platform/win/Census.h"
#include "platform/win/CodePage.h"
#include "platform/win/ProgramFolders.h"
#include "platform/win/RunKey.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tolvane::win;

namespace {

int failures = 0;

void check(bool ok, const char* what, int line, const std::wstring& detail = {}) {
    if (ok)
        return;
    ++failures;
    std::printf("FAILED line %d: %s %ls\n", line, what, detail.c_str());
}
#define CHECK(condition) check((condition), #condition, __LINE__)
#define CHECK_FOR(condition, detail) check((condition), #condition, __LINE__, (detail))

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return path;
}

std::wstring fileNameOf(const std::wstring& path) {
    return path.substr(path.find_last_of(L'\\') + 1);
}

std::wstring environment(const wchar_t* name) {
    std::wstring value(32767, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), 32767));
    return value;
}

// A fresh folder below the temporary folder.
std::wstring makeScratchFolder() {
    std::wstring folder =
        environment(L"TEMP") + L"\\tolvane-winapi-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool writeFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// A copy of this test program at `path`, started so that it waits until it is ended.
class RunningCopy {
public:
    explicit RunningCopy(const std::wstring& path) {
        if (!CopyFileW(ownPath().c_str(), path.c_str(), FALSE)) {
            check(false, "copy of the test program", __LINE__, path);
            return;
        }
        const std::wstring eventName = L"tolvane-winapi-ready-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(++s_started);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        std::wstring commandLine = L"\"" + path + L"\" --wait " + eventName;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &info)) {
            check(false, "start of the copy", __LINE__, path);
            CloseHandle(ready);
            return;
        }
        CloseHandle(info.hThread);
        m_process = info.hProcess;
        check(WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0, "copy ready", __LINE__, path);
        CloseHandle(ready);
    }
    ~RunningCopy() { end(); }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    void end() {
        if (!m_process)
            return;
        TerminateProcess(m_process, 0);
        WaitForSingleObject(m_process, 20000);
        CloseHandle(m_process);
        m_process = nullptr;
    }

private:
    static inline int s_started = 0;
    HANDLE m_process = nullptr;
};

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

void census(const std::wstring& scratch) {
    const std::wstring self = fileNameOf(ownPath());
    const std::wstring stem = self.substr(0, self.size() - 4);
    CHECK_FOR(countProcessesOfCurrentUser(self) == 1, self);

    CreateDirectoryW((scratch + L"\\a").c_str(), nullptr);
    // Copies under names that contain ours or quoting and pattern characters of WQL and of
    // the shell; a file name cannot hold a backslash or a double quote.
    const std::vector<std::wstring> copies = {L"a\\" + self, L"my" + self, stem + L"-helper.exe",
                                              L"it's.exe", L"a%_[b]^.exe"};
    std::vector<std::unique_ptr<RunningCopy>> running;
    for (const std::wstring& name : copies)
        running.push_back(std::make_unique<RunningCopy>(scratch + L"\\" + name));

    struct Case {
        std::wstring name;
        int running;
    };
    const std::vector<Case> cases = {
        {self, 2},                  // this program and its copy elsewhere
        {upper(self), 2},           // Windows file names ignore case
        {L"my" + self, 1},          // contains ours
        {stem + L"-helper.exe", 1}, // contains our stem
        {stem, 0},                  // contained in ours
        {self.substr(1), 0},        // contained in ours
        {L"it's.exe", 1},
        {L"IT'S.EXE", 1},
        {L"it''s.exe", 0}, // the quote doubled, as in an SQL text, is another name
        {L"it\\'s.exe", 0},
        {L"a%_[b]^.exe", 1},
        {L"%", 0},
        {L"_" + self.substr(1), 0},
        {L"%" + self, 0},
        {L"*", 0},
        {L"a\\b", 0},
        {L"a\"b", 0},
        {L"' or '1'='1", 0},
        {L"", 0},
    };
    for (const Case& c : cases)
        CHECK_FOR(countProcessesOfCurrentUser(c.name) == c.running, c.name);

    running.clear();
    CHECK_FOR(countProcessesOfCurrentUser(self) == 1, self);
    CHECK(countProcessesOfCurrentUser(L"it's.exe") == 0);
    CHECK(sameFileName(L"Tolvane.EXE", L"tolvane.exe"));
    CHECK(!sameFileName(L"tolvane.exe", L"tolvane.exe "));
}

// The ANSI code page of Simplified Chinese Windows, which `--chinese` says this system has.
void codePage(bool chinese) {
    if (ansiCodePage() != 936) {
        CHECK(!chinese);
        std::printf("ANSI code page %u: the code page 936 cases are left out\n", ansiCodePage());
        return;
    }

    struct Case {
        std::wstring text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {L"", ""},
        {L"192.168.1.20:8080", "192.168.1.20:8080"},
        {L"中文", "\xD6\xD0\xCE\xC4"},
        {L"Kelvra物管客户端", "Kelvra\xCE\xEF\xB9\xDC\xBF\xCD\xBB\xA7\xB6\xCB"},
        {L"\u20AC", "\x80"}, // the euro sign of Windows' code page 936
    };
    for (const Case& c : cases) {
        const std::optional<std::string> bytes = toAnsi(c.text);
        CHECK_FOR(bytes && *bytes == c.bytes, c.text);
        CHECK_FOR(fromAnsi(c.bytes) == c.text, c.text);
    }
    // No exact character in the code page: no bytes rather than a look-alike or "?".
    for (const std::wstring text : {L"caf\u00E9\u0E01", L"\U0001F600",
                                    L"a\xD800"
                                    L"b"})
        CHECK_FOR(!toAnsi(text), text);
    // A lead byte without its trail byte decodes to something, without reading further.
    CHECK(!fromAnsi(std::string_view("\xD6", 1)).empty());
}

void programFolders(const std::wstring& scratch) {
    // A 64-bit program sees both folders; a 32-bit one would see the first as ProgramFiles.
    const std::wstring x86 = environment(L"ProgramFiles(x86)");
    const std::wstring native = environment(L"ProgramFiles");
    CHECK_FOR(!x86.empty() && x86 != native, x86 + L" | " + native);

    const std::wstring product = L"\\Tobbin进销存\\Tobbin进销存.exe";
    const std::wstring a = scratch + L"\\x86";
    const std::wstring b = scratch + L"\\native";
    for (const std::wstring& folder : {a, b}) {
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"\\Tobbin进销存").c_str(), nullptr);
    }
    // Installed nowhere: the first folder's path.
    CHECK(installedProgram({a, b}, product) == a + product);
    CHECK(installedProgram({x86, native}, product) == x86 + product);
    CHECK(installedProgram({L"", native}, product) == native + product);
    CHECK(installedProgram({}, product) == product);
    CHECK(installedProgram({L"", L""}, product) == product);
    // Installed in the second folder only, then in both.
    CHECK(writeFile(b + product));
    CHECK(installedProgram({a, b}, product) == b + product);
    CHECK(writeFile(a + product));
    CHECK(installedProgram({a, b}, product) == a + product);
    // A folder of the program's name is no program.
    CHECK(!isFile(a + L"\\Tobbin进销存"));
}

// The current user's Run key, under a value name of the test's own.
void runKey() {
    const std::wstring name = L"TolvaneTest-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring command = L"\"C:\\Program Files\\Kelvra软件\\tolvane.exe\" --background";
    CHECK(!runAtLogon(name));
    CHECK(removeRunAtLogon(name).ok); // nothing there: nothing to do

    CHECK(setRunAtLogon(name, command).ok);
    CHECK_FOR(runAtLogon(name) == command, runAtLogon(name).value_or(L"<none>"));
    wchar_t stored[512] = {};
    DWORD size = sizeof stored;
    DWORD type = 0;
    CHECK(RegGetValueW(HKEY_CURRENT_USER, RunKeyPath, name.c_str(), RRF_RT_ANY, &type, stored,
                       &size) == ERROR_SUCCESS);
    CHECK(type == REG_SZ && command == stored);

    // Switched off by the user (as Task Manager records it), then asked for again.
    const BYTE off[12] = {3};
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, StartupApprovedPath, name.c_str(), REG_BINARY, off,
                          sizeof off) == ERROR_SUCCESS);
    CHECK(!runAtLogon(name));
    const BYTE on[12] = {2};
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, StartupApprovedPath, name.c_str(), REG_BINARY, on,
                          sizeof on) == ERROR_SUCCESS);
    CHECK(runAtLogon(name) == command);
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, StartupApprovedPath, name.c_str(), REG_BINARY, off,
                          sizeof off) == ERROR_SUCCESS);
    CHECK(setRunAtLogon(name, command).ok);
    CHECK(runAtLogon(name) == command);

    CHECK(removeRunAtLogon(name).ok);
    CHECK(!runAtLogon(name));
    CHECK(RegGetValueW(HKEY_CURRENT_USER, RunKeyPath, name.c_str(), RRF_RT_ANY, nullptr, nullptr,
                       nullptr) == ERROR_FILE_NOT_FOUND);
}

void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--wait") == 0) {
        // A running copy: say so, then wait to be ended.
        HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
        if (ready)
            SetEvent(ready);
        Sleep(120000);
        return 0;
    }
    const std::wstring scratch = makeScratchFolder();
    census(scratch);
    codePage(argc == 2 && std::strcmp(argv[1], "--chinese") == 0);
    programFolders(scratch);
    runKey();
    removeTree(scratch);
    std::printf("%s: %d failed check(s)\n", failures ? "FAILED" : "passed", failures);
    return failures ? 1 : 0;
}
