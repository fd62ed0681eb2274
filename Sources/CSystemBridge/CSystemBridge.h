/* The agent's only contact with the machine's statistics, its fan controller and its power events.
 *
 * Plain C: synchronous functions with a signed 32-bit status (0 success, a small negative number per
 * failing step; the power observer small positive numbers), structures without pointers, no state kept
 * between calls except by the power observer, and no logging. Every function may be called from any
 * thread at the same time.
 *
 * Sources: the host's /proc for counters, memory, load, boot time and processes (ORVELLA_PROC_ROOT moves
 * it); the virtual Mac16,5 device (its folder from ORVELLA_VIRTUAL_MAC_DIR) for the machine's identity,
 * its fan controller, its thermal pressure and its power events while it runs, and otherwise the host's
 * own facts (/proc, /sys moved by ORVELLA_SYS_ROOT, uname) with no fan controller at all. */
#ifndef ORVELLA_CSYSTEMBRIDGE_H
#define ORVELLA_CSYSTEMBRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OVHostCounters {
    uint64_t user_ticks;   /* cumulative CPU ticks in user mode, all processors */
    uint64_t system_ticks; /* system mode, interrupts included */
    uint64_t idle_ticks;   /* idle, waiting for I/O included */
    uint64_t nice_ticks;   /* niced processes */
    uint64_t memory_used_bytes;
    uint64_t memory_total_bytes;
    double load_average_1m;
} OVHostCounters;

typedef struct OVProcessRecord {
    int32_t pid;
    int32_t parent_pid;
    uint64_t start_time_seconds; /* Unix epoch */
    uint32_t start_time_microseconds;
    char executable_name[64]; /* NUL-terminated, at most 63 bytes */
    uint64_t user_time_nanoseconds;
    uint64_t system_time_nanoseconds;
    uint64_t wakeups;    /* context switches of the main thread */
    uint64_t bytes_read; /* storage bytes; 0 when the process's I/O counters are not readable */
    uint64_t bytes_written;
    uint64_t resident_bytes;
    uint64_t instructions;
    uint64_t cycles;
    uint8_t has_instruction_counters; /* 1 when instructions or cycles is non-zero */
} OVProcessRecord;

typedef struct OVSMCNumericReading {
    char key[5];       /* four characters and a NUL; empty in a reading never filled */
    char data_type[5]; /* four characters, the most significant byte of the type code first */
    double value;
} OVSMCNumericReading;

/* The thermal pressure the system publishes, as ov_read_thermal_state reports it. */
enum {
    OV_THERMAL_STATE_NOMINAL = 0,
    OV_THERMAL_STATE_FAIR = 1,
    OV_THERMAL_STATE_SERIOUS = 2,
    OV_THERMAL_STATE_CRITICAL = 3
};

/* Kinds passed to the power callback. */
enum { OV_POWER_EVENT_WILL_SLEEP = 1, OV_POWER_EVENT_HAS_POWERED_ON = 2 };

typedef void (*OVPowerEventCallback)(void* context, int32_t kind);
typedef struct OVPowerEventObserver OVPowerEventObserver;

/* Machine facts by their system names: "hw.model", "hw.machine", "machdep.cpu.brand_string",
 * "hw.optional.arm64", "hw.memsize", "kern.osversion", "kern.osproductversion", "kern.hv_vmm_present".
 * Memory size and boot time are always the real host's. */
int32_t ov_read_sysctl_u64(const char* name, uint64_t* value);
int32_t ov_copy_sysctl_string(const char* name, char* buffer, uint32_t size);
int32_t ov_read_boot_time(uint64_t* seconds, uint32_t* microseconds);

/* -1 null; -2 CPU ticks unreadable; -3 memory size unreadable; -4 free memory unreadable; -5 page size. */
int32_t ov_read_host_counters(OVHostCounters* counters);

/* The published thermal pressure (OV_THERMAL_STATE_*): -1 null; -2 when the system publishes none. */
int32_t ov_read_thermal_state(int32_t* state);

/* The system version file's text (a property list), NUL-terminated; *length is its byte count without
 * the NUL. -1 null or size 0; -2 when the system has no such file; -3 when it does not fit. */
int32_t ov_copy_system_version_property_list(char* buffer, uint32_t size, uint32_t* length);

/* -1 null array or capacity below 1; -2 nothing listed; -3 no memory for the listing; otherwise the
 * number of records written, in ascending process identifier order. */
int32_t ov_read_processes(OVProcessRecord* records, int32_t capacity);

/* 1 null callback or out pointer; 2 no memory; 3 no power-event source registered (neither the device
 * nor the login manager); 4 the source offers no descriptor to wait on; 0 with *observer set.
 *
 * The observer has no thread: its owner waits until ov_power_event_observer_descriptor() is readable
 * (in its event loop) and then calls ov_power_event_observer_process() on that thread, which runs the
 * callback for each pending event. A will-sleep event is acknowledged as soon as the callback returns,
 * so the callback must not block. */
int32_t ov_power_event_observer_create(OVPowerEventCallback callback, void* context,
                                       OVPowerEventObserver** observer);
int32_t ov_power_event_observer_descriptor(const OVPowerEventObserver* observer);
/* 0 when the source is still healthy; -1 null; -2 when it was lost (the owner should stop waiting). */
int32_t ov_power_event_observer_process(OVPowerEventObserver* observer);
void ov_power_event_observer_destroy(OVPowerEventObserver* observer);

/* -1 null arguments, a key that is not 4 characters, or a key that cannot be read or decoded; -2 when
 * the fan controller cannot be reached. */
int32_t ov_smc_read_numeric(const char* key, OVSMCNumericReading* reading);
/* -1 null or capacity below 1; -2 no fan controller; otherwise the number of readings written.
 * Generations: negative Intel, 0 unrecognised Apple silicon (every table), 1 to 5 M1 to M5, 6 and
 * above the common Apple-silicon keys only. */
int32_t ov_smc_copy_temperature_readings_for_generation(OVSMCNumericReading* readings, int32_t capacity,
                                                        int32_t generation);
int32_t ov_smc_copy_temperature_readings(OVSMCNumericReading* readings, int32_t capacity);
/* -1 null or capacity below 1; -2 no fan controller; otherwise the number of fans (at most 10). */
int32_t ov_smc_copy_fan_readings(OVSMCNumericReading* actual, OVSMCNumericReading* minimum,
                                 OVSMCNumericReading* maximum, int32_t capacity);

#ifdef __cplusplus
}
#endif

#endif
