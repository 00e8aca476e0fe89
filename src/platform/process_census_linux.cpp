#include "platform/ProcessCensus.h"

#include <QByteArray>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <string>

namespace tolvane {
namespace {

// Reads /proc: a process counts when it belongs to this user and the file name of its
// executable equals the name asked for.
class ProcProcessCensus final : public ProcessCensus {
public:
    int countRunning(const QString& programFileName) const override {
        const QByteArray wanted = programFileName.toLocal8Bit();
        const uid_t me = geteuid();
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
            if (executableName(base) == wanted)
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

    static QByteArray executableName(const std::string& processDir) {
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
        return path.mid(path.lastIndexOf('/') + 1);
    }
};

} // namespace

std::unique_ptr<ProcessCensus> ProcessCensus::create() {
    return std::make_unique<ProcProcessCensus>();
}

} // namespace tolvane
