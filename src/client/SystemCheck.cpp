#include "client/SystemCheck.h"

#include "platform/text/TextFile.h"

namespace tolvane::SystemCheck {

Result run(const Input& input, const Fetcher& fetch) {
    Result result;
    result.pathZ = AddressFile::readPath(input.folders, input.addressFile);
    result.z = input.z;
    if (TextFile::isRegularFile(result.pathZ)) {
        const FileResult line = TextFile::readFirstLine(result.pathZ);
        if (line.ok)
            result.z = line.text;
    }
    FetchOptions options;
    options.trusted = input.trusted;
    if (!SystemAddress::isServerAddress(result.z)) {
        result.code = result.z;
        const FetchResult lookup =
            fetch(SystemAddress::lookupAddress(input.vendorSite, result.code), options);
        const auto address = lookup.outcome == FetchResult::Outcome::Page
                                 ? SystemAddress::acceptLookupAnswer(lookup.text)
                                 : std::nullopt;
        if (!address) {
            // As at the start-up: z stays, and nothing is probed.
            result.home = SystemAddress::composeHome(result.z, input.addressSuffix);
            result.failure = lookup;
            result.why = lookup.outcome == FetchResult::Outcome::Proxy
                             ? SystemAddress::Fallback::Proxy
                             : SystemAddress::Fallback::LookupFailed;
            return result;
        }
        result.z = *address;
    }
    result.home = SystemAddress::composeHome(result.z, input.addressSuffix);
    result.failure = fetch(result.home, options);
    result.why = SystemAddress::judgeProbe(result.failure);
    return result;
}

QUrl fallbackUrl(const QString& programFolder, const Result& result) {
    if (result.why == SystemAddress::Fallback::LookupFailed)
        return SystemAddress::fallbackUrl(programFolder, result.home, result.why, result.code);
    return SystemAddress::fallbackUrl(programFolder, result.home, result.failure, result.code);
}

} // namespace tolvane::SystemCheck
