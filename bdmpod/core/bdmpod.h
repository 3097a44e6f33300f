/* The pod interface library libbdmpod.so: its 70 exported functions.
 *
 * A host loads the library at run time, optionally installs its callbacks
 * with init_interface, counts and describes the ports, opens one, resets the
 * pod, finds the BDM speed and forces the chip into background mode, then
 * reads and writes target memory and registers and runs, steps and stops the
 * target. Every export catches its own failures: a failed exchange with the
 * pod gives the export's failure value (0 or nothing) and leaves the link
 * failed, which check_cable_error reports (1) until a port is opened again
 * or the pod is reset.
 *
 * Types are native: pointers are pointer-sized; target addresses and values
 * are 32-bit; "pstr" texts are length-prefixed (one length byte, then up to
 * 255 characters). Returned texts stay valid until the next call of the same
 * group; copy them.
 */
#ifndef BDMPOD_H
#define BDMPOD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callbacks of the host, passed to init_interface. `context` is the host's
 * value given to init_interface, passed back with every call. */
typedef struct THostCallbacks {
    /* One line or piece of output: the first character is "U" for normal
     * text, "E" for error-colour text. The result is ignored. */
    uint8_t (*debug_output)(const char* text, int32_t context);
    /* Settings write: section, key and value. */
    void (*settings_write)(const char* section, const char* key, const char* value, int32_t context);
    /* Settings read: the buffer (of `capacity` characters with its zero)
     * holds the default on entry and the answer on return. */
    void (*settings_read)(const char* section, const char* key, int32_t capacity, char* buffer, int32_t context);
} THostCallbacks;

/* Port kinds of the port exports. */
enum {
    BDMPOD_KIND_PARALLEL = 1,
    BDMPOD_KIND_PCI = 2,
    BDMPOD_KIND_USB_BDM = 3,
    BDMPOD_KIND_SERIAL = 4,
    BDMPOD_KIND_USB_PROGRAMMER = 5,
    BDMPOD_KIND_ETHERNET_A = 6,
    BDMPOD_KIND_USB_TRACE = 7,
    BDMPOD_KIND_ETHERNET_B = 8
};

/* Host binding */
uint8_t init_interface(const THostCallbacks* callbacks, int32_t context);
void close_interface(void);
uint8_t special_features(int32_t kind, uint8_t apply, void* data);
uint8_t set_protocol_parameter(int32_t kind, const void* data);
int32_t execute_command(const char* command);
const char* version(void);
int16_t get_dll_version(void);
int16_t get_cable_version(void);

/* Ports */
int32_t get_enumerated_number_of_ports(uint32_t kind);
const char* get_port_descriptor(uint32_t kind, uint8_t index);
const char* get_port_descriptor_short(uint32_t kind, uint8_t index);
uint8_t open_port(uint32_t kind, int16_t index);
void close_port(void);
uint8_t reenumerate_all_port_types(void);
int32_t query_number_of_parallel_ports(void);
int32_t query_number_of_usb_devices(void);
void init_port(int16_t port);
uint8_t init_port_usb(int16_t index);
void init_port_address(int16_t base);
const char* get_usb_port_device_serial_number(int16_t index);

/* Connection and target state */
uint8_t show_communication_dialog(uint8_t force, int32_t reserved, int32_t* code);
uint8_t pre_hardware_connect(uint32_t option, const void* value);
uint8_t hardware_connect(uint32_t kind, int32_t index, int32_t* frequency);
void reset_cable(void);
void clear_first_time_reset_of_cable(void);
void check_revB_cable_or_later(void);
uint8_t check_cable_error(void);
uint8_t force_background_mode(void);
void force_reset_only(void);
uint8_t target_reset(void);
uint8_t attempt_to_resync_to_device_no_reset(void);
uint8_t get_target_state(int32_t* state);

/* Speed */
int16_t preset_communication_speed(int16_t code);
int16_t read_communication_speed(void);
uint8_t find_speed(uint16_t low, uint16_t high, uint8_t progress);
uint8_t set_speed(void);
uint8_t set_speed_no_reset(void);

/* Run control and BDM registers */
uint8_t test_for_freeze(void);
uint8_t go_to_background(void);
void resume(void);
void single_step(void);
uint8_t read_status(void);
void write_control(uint8_t value);
uint8_t read_bd_byte(int32_t address);
void write_bd_byte(int32_t address, uint16_t value);

/* Memory */
uint8_t read_data_byte(int32_t address);
uint16_t read_data_word(int32_t address);
int32_t read_data_long(int32_t address);
void write_data_byte(int32_t address, int16_t value);
void write_data_word(int32_t address, int16_t value);
void write_data_long(int32_t address, int32_t value);
void get_data_byte_block(int32_t address, int32_t count, uint8_t* data);
void put_data_byte_block(int32_t address, int32_t count, const uint8_t* data);

/* Registers: reg 0 PC, 1 SP, 2 D, 3 X, 4 Y, 5 CCR, 0x1000FF00-0x1000FF0B BDM bytes */
void get_cpu_values(int32_t* pc, uint16_t* sp, uint16_t* x, uint16_t* y, uint16_t* ccr, uint8_t* a, uint8_t* b);
void put_cpu_values(int32_t* pc, uint16_t* sp, uint16_t* x, uint16_t* y, uint16_t* ccr, uint8_t* a, uint8_t* b);
uint8_t get_register(uint32_t reg, int32_t* value);
uint8_t set_register(uint32_t reg, int32_t value);
int16_t data_from_cpu_value(void);

/* Program images */
uint8_t load_bin_file(const char* path, int32_t address);
uint8_t load_srec_file(const char* path, int32_t offset);

/* Host output and host settings for the host's plug-ins (pstr texts) */
void write_to_debug_ngs(const unsigned char* text);
void writeln_to_debug_ngs(const unsigned char* text);
void write_to_debug_ngs_error_color(const unsigned char* text);
void writeln_to_debug_ngs_error_color(const unsigned char* text);
void get_ini_string_ngs(unsigned char* result, const unsigned char* file, const unsigned char* section,
                        const unsigned char* key, const unsigned char* fallback);
void put_ini_string_ngs(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                        const unsigned char* value);
int32_t get_ini_integer_ngs(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                            int32_t fallback);
void put_ini_integer_ngs(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                         int32_t value);
uint8_t get_ini_boolean_ngs(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                            uint8_t fallback);
void put_ini_boolean_ngs(const unsigned char* file, const unsigned char* section, const unsigned char* key,
                         uint8_t value);

#ifdef __cplusplus
}
#endif

#endif
