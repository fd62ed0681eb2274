/* The build manifest and its accessors. */
#include "XPCBuildConfig.h"

#include "XPCBuildManifest.h"

/* The literal's own terminator ends the last entry, so the array holds exactly the leading NUL and the five
 * entries. */
const char ov_xpc_build_manifest[] =
    "\0" OV_XPC_MANIFEST_TRUST_MODE "\0" OV_XPC_MANIFEST_APP_ID "\0" OV_XPC_MANIFEST_AGENT_ID
    "\0" OV_XPC_MANIFEST_HELPER_ID "\0" OV_XPC_MANIFEST_MACH_SERVICE;

/* Offsets are compile-time constants: sizeof of an entry literal counts its NUL. */
enum {
    ov_entry_trust_mode = 1,
    ov_entry_app_id = ov_entry_trust_mode + sizeof(OV_XPC_MANIFEST_TRUST_MODE),
    ov_entry_agent_id = ov_entry_app_id + sizeof(OV_XPC_MANIFEST_APP_ID),
    ov_entry_helper_id = ov_entry_agent_id + sizeof(OV_XPC_MANIFEST_AGENT_ID),
    ov_entry_mach_service = ov_entry_helper_id + sizeof(OV_XPC_MANIFEST_HELPER_ID)
};

const char* ov_xpc_compiled_trust_mode(void) {
    return ov_xpc_build_manifest + ov_entry_trust_mode + (sizeof("THERMAL_XPC_TRUST_MODE=") - 1);
}

const char* ov_xpc_app_bundle_identifier(void) {
    return ov_xpc_build_manifest + ov_entry_app_id + (sizeof("THERMAL_XPC_APP_ID=") - 1);
}

const char* ov_xpc_agent_bundle_identifier(void) {
    return ov_xpc_build_manifest + ov_entry_agent_id + (sizeof("THERMAL_XPC_AGENT_ID=") - 1);
}

const char* ov_xpc_helper_bundle_identifier(void) {
    return ov_xpc_build_manifest + ov_entry_helper_id + (sizeof("THERMAL_XPC_HELPER_ID=") - 1);
}

const char* ov_xpc_mach_service_name(void) {
    return ov_xpc_build_manifest + ov_entry_mach_service + (sizeof("THERMAL_XPC_MACH_SERVICE=") - 1);
}
