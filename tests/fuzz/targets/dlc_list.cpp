#include "../FuzzTarget.h"

#include <cstdlib>
#include <string_view>

#include "platform/net/Address.h"
#include "shell/DLCListReply.h"

namespace {

// The input is a list reply from the service. Whatever it holds, a read reply has whole
// records only, a digest per file, and its addresses resolve to nothing or to a well-formed
// address whose origin can be compared.
void dlcList(fuzz::Bytes input) {
    std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    auto reply = q2::DLCListReply::read(text);
    if (!reply.problem.empty() && !reply.entries.empty()) std::abort();
    for (const auto& e : reply.entries) {
        if (e.sha256.size() != std::max<std::size_t>(1, e.url.size())) std::abort();
        for (const auto& d : e.sha256)
            if (d.size() != 64) std::abort();
        for (const auto& a : e.url) {
            std::string resolved = rt::resolveAddress("https://service.example.org/ext/", a);
            if (!resolved.empty()) rt::httpsOrigin(resolved);
        }
    }
}

} // namespace

Q2_FUZZ_TARGET("dlc_list", dlcList);
