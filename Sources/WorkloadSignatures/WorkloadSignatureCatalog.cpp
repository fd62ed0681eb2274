// The catalogue of known workloads.
#include <WorkloadSignatures/WorkloadSignatureCatalog.hpp>

namespace orvella {

std::span<const WorkloadSignatureDefinition> WorkloadSignatureCatalog::definitions() {
    // A function-local static: it is built on the first call, and the returned span views it for
    // the rest of the program. Tokens are lower-case because update lowercases executable names
    // before comparing them exactly. "lm studio" matches only a name containing that space.
    static const std::vector<WorkloadSignatureDefinition> catalog{
        {WorkloadRole::xcodeBuild,
         "Xcode Build",
         {"xcodebuild", "swift-frontend", "swift-driver", "clang", "sourcekit-lsp", "ibtool", "actool"},
         0.025},
        {WorkloadRole::containerRuntime,
         "Container Workload",
         {"docker", "com.docker.backend", "containerd", "qemu-system-aarch64", "virtiofsd", "lima"},
         0.035},
        {WorkloadRole::localAI,
         "Local AI",
         {"ollama", "mlx_lm", "llama-server", "llama-cli", "lm studio", "jan"},
         0.035},
        {WorkloadRole::mediaProcessing,
         "Media Processing",
         {"ffmpeg", "compressor", "handbrakecli", "videotoolbox"},
         0.035},
    };
    return catalog;
}

// These names repeat the catalogue's, so a change must be made in both places. sustainedCompute
// has a name here but no catalogue entry, because the engine recognises it only through the
// open-set path.
std::string_view WorkloadSignatureCatalog::displayName(WorkloadRole role) {
    switch (role) {
    case WorkloadRole::xcodeBuild:
        return "Xcode Build";
    case WorkloadRole::containerRuntime:
        return "Container Workload";
    case WorkloadRole::localAI:
        return "Local AI";
    case WorkloadRole::mediaProcessing:
        return "Media Processing";
    case WorkloadRole::sustainedCompute:
        return "Sustained Compute";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return {};
}

} // namespace orvella
