#include "platform/session/ProcessCensus.h"

#include <QByteArray>
#include <QList>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

namespace tolvane {
namespace {

// Reads /proc: a process counts when it belongs to this user, the file name of its executable
// equals the name asked for, and no argument of its command line is the one left out.
class ProcProcessCensus final : public ProcessCensus {
public:
    int countRunning(const QString& programFileName,
                     const QString& leftOutArgument) const override {
        const QByteArray wanted = programFileName.toLocal8Bit();
        const QByteArray leftOut = leftOutArgument.toLocal8Bit();
        const uid_t me = geteuid();
        const QByteArray ownPath = executablePath("/proc/self");
        DIR* proc = opendir("/proc");
        if (!proc)
            return 0;
        int count = 0;
        while (const dirent* entry = readdir(proc)) {
            if (!isPid(entry->d_name))
                continue;
            const std::string base = std::string("/proc/") + entry->d_name;
            struct stat info {};
            if (stat(base.c_str(), &info) != 0 || info.st_uid != me)
                continue;
            // The browser engine starts its helpers by forking this process: until the child
            // has loaded its own program it runs this very file, but it is not another copy.
            const QByteArray path = executablePath(base);
            if (fileName(path) == wanted && !(path == ownPath && isChildOfThisProcess(base)) &&
                (leftOut.isEmpty() || !hasArgument(base, leftOut)))
                ++count;
        }
        closedir(proc);
        return count;
    }

private:
    static bool isPid(const char* name) {
        if (!*name)
            return false;
        for (; *name; ++name)
            if (!std::isdigit(static_cast<unsigned char>(*name)))
                return false;
        return true;
    }

    static bool isChildOfThisProcess(const std::string& processDir) {
        FILE* file = std::fopen((processDir + "/stat").c_str(), "r");
        if (!file)
            return false;
        std::array<char, 1024> line{};
        const std::size_t length = std::fread(line.data(), 1, line.size() - 1, file);
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const std::string text(line.data(), length);
        const std::size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
            return false;
        char state = 0;
        long parent = 0;
        if (std::sscanf(text.c_str() + nameEnd + 1, " %c %ld", &state, &parent) != 2)
            return false;
        return parent == static_cast<long>(getpid());
    }

    // Whether one of the arguments the process was started with (after its program) is
    // `argument`. A command line that cannot be read (the process has ended) has none.
    static bool hasArgument(const std::string& processDir, const QByteArray& argument) {
        FILE* file = std::fopen((processDir + "/cmdline").c_str(), "r");
        if (!file)
            return false;
        QByteArray commandLine;
        std::array<char, 4096> chunk{};
        while (const std::size_t length = std::fread(chunk.data(), 1, chunk.size(), file))
            commandLine.append(chunk.data(), static_cast<qsizetype>(length));
        std::fclose(file);
        // The arguments, each ended by a NUL; the first is the program.
        const QList<QByteArray> arguments = commandLine.split('\0');
        return std::find(arguments.begin() + (arguments.isEmpty() ? 0 : 1), arguments.end(),
                         argument) != arguments.end();
    }

    static QByteArray fileName(const QByteArray& path) {
        return path.mid(path.lastIndexOf('/') + 1);
    }

    static QByteArray executablePath(const std::string& processDir) {
        const std::string link = processDir + "/exe";
        std::array<char, 4096> target{};
        const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
        if (length <= 0)
            return {};
        QByteArray path(target.data(), static_cast<qsizetype>(length));
        // A program file replaced while it runs (an update) keeps its name.
        static const QByteArray deleted(" (deleted)");
        if (path.endsWith(deleted))
            path.chop(deleted.size());
        return path;
    }
};

} // namespace

std::unique_ptr<ProcessCensus> ProcessCensus::create() {
    return std::make_unique<ProcProcessCensus>();
}

} // namespace tolvane
