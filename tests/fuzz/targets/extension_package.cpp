#include "../FuzzTarget.h"

#include <string_view>

#include "shell/ExtensionLayers.h"
#include "shell/ExtensionPackage.h"
#include "shell/ExtensionTables.h"

namespace {

// The input is a module file as the service hands it over. What reads well is applied to the
// content tables in a layer of its own and taken out again, as a removal does.
void extensionPackage(fuzz::Bytes input) {
    // The host runs the cross-table checks before it applies a package, which loads every
    // table they read; one loaded only later would be read against the package's rows.
    static const bool checked = (q2::ExtensionTables::check(), true);
    (void)checked;
    // Fresh tables each time: the sprite tables number every key they read.
    q2::ExtensionTables tables;
    auto package = q2::ExtensionPackage::read(
        std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), tables, 205);
    if (!package) return;
    q2::ExtensionLayers layers;
    package.value.applyTo(layers, 1);
    layers.drop(1);
}

} // namespace

Q2_FUZZ_TARGET("extension_package", extensionPackage);
