/* The build manifest compiled into every program: the trust mode of the peer checks and the identifiers of
 * the three programs. Each accessor returns the value of one entry; the pointer is never NULL and stays
 * valid for the life of the process. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* One NUL byte, then the five NUL-terminated "KEY=value" entries in a fixed order. */
extern const char ov_xpc_build_manifest[];

const char* ov_xpc_compiled_trust_mode(void);
const char* ov_xpc_app_bundle_identifier(void);
const char* ov_xpc_agent_bundle_identifier(void);
const char* ov_xpc_helper_bundle_identifier(void);
const char* ov_xpc_mach_service_name(void);

#ifdef __cplusplus
}
#endif
