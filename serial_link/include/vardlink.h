/* Vardlink: one serial port per process, byte I/O and cash-register exchanges.
 *
 * Every call acts on the port opened by the last OpenCom232. Calls block and
 * must come from one thread at a time, with two exceptions: EmptyCom232 and
 * CloseCom232 may come from another thread while a call waits for a byte, and
 * end that wait (the waiting call then gets no byte). CalcChecksum may be
 * called from any thread at any time.
 *
 * Null pointers: a call given a null buffer with a length it would use
 * returns its failure result (0; -1 for GetFlowBill) without touching the
 * line. SendString(NULL, 0 or negative) is a string of no bytes.
 *
 * No call keeps a caller's pointer or allocates memory that the caller must
 * free.
 */
#ifndef VARDLINK_H
#define VARDLINK_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(VARDLINK_BUILDING)
#define VARDLINK_API __declspec(dllexport)
#else
#define VARDLINK_API __declspec(dllimport)
#endif
#elif defined(VARDLINK_BUILDING)
#define VARDLINK_API __attribute__((visibility("default")))
#else
#define VARDLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Port core ---------------------------------------------------------- */

/* Opens COM((port & 0x0F) + 1) exclusively; port >= 16 also selects RS-485
 * mode. Closes any port that is open first. Returns the handle, or -1 after
 * showing the system's error text. */
VARDLINK_API int32_t OpenCom232(int32_t port);

/* Applies the line settings and the read time-out. Parity code: 0 none,
 * 1 even, 2 odd, anything else mark. Stop-bit code: 1 or 2. Returns 1 when
 * applied, 0 when not, and the negated last error (<= 0) with no port open.
 * read_timeout_ms: how long ReadByte waits for a byte when none is waiting;
 * 0 or negative: no wait (ReadByte returns at once); any positive value up to
 * INT32_MAX (about 24.8 days) is waited as given. Before the first SetupCom232
 * a read does not wait. */
VARDLINK_API int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits,
                                 int32_t parity, int32_t read_timeout_ms);

VARDLINK_API void CloseCom232(void);

/* Discards received bytes. Nonzero on success, 0 on failure or no port. */
VARDLINK_API int32_t EmptyCom232(void);

/* The RS-485 mode that the last OpenCom232 asked for. */
VARDLINK_API bool RS485(void);

/* Writes the low 8 bits of value. False when no port is open or the write
 * failed. */
VARDLINK_API bool SendByte(int32_t value);

/* Writes count bytes; a negative count writes up to the first zero byte.
 * data NULL with a positive count: nothing is written. */
VARDLINK_API void SendString(const uint8_t* data, int32_t count);

/* One byte 0..255, or -1 on time-out, read failure or no port, and when an
 * EmptyCom232 or CloseCom232 from another thread ended the wait. */
VARDLINK_API int16_t ReadByte(void);

/* ---- Framed block exchange ---------------------------------------------- */

/* Sends 1..252 bytes as one framed block. Returns 6 (ACK) when the peer
 * accepted the frame, else 0 (also for data NULL). */
VARDLINK_API int32_t SendStream(const uint8_t* data, uint8_t length);

/* Receives one framed block while a journal transfer is under way.
 * buffer: at least VARDLINK_STREAM_BUFFER_SIZE bytes. Returns the data
 * length (1..253) with the checksum byte stored after the data, or 0 (also
 * for buffer NULL). */
VARDLINK_API int32_t ReadStream(uint8_t* buffer);

/* ---- Cash-register journal ---------------------------------------------- */

/* Fetches the next journal record. record: at least
 * VARDLINK_RECORD_BUFFER_SIZE bytes. Returns the record length, 0 at the end
 * of the journal, -1 (no answer, not a record, bad length), -2 (bad type) or
 * -3 (no block); -1 for record NULL. */
VARDLINK_API int32_t GetFlowBill(uint8_t* record);

/* ---- RS-485 station call and frame checksum ----------------------------- */

/* Calls the station with the low 8 bits of address. 1 when it answers ACK. */
VARDLINK_API int32_t RS485_CallECR(int32_t address);

/* Releases the selected station. 1 when it echoes EOT. */
VARDLINK_API int32_t RS485_CloseECR(void);

/* XOR check byte of a DLE-framed message of length bytes; 0x03 for a length
 * of 2 or less, and 0 for frame NULL with a longer length. */
VARDLINK_API uint8_t CalcChecksum(const uint8_t* frame, int32_t length);

/* ---- Messages to the operator ------------------------------------------- */

/* Shows one message; title and text are UTF-8. Must not return before the
 * operator has dismissed the message. */
typedef void (*VardlinkPresenter)(const char* title, const char* text);

/* Installs the presenter for the library's messages; NULL restores the
 * default (one line on standard error on POSIX, a message box on Windows). */
VARDLINK_API void VardlinkSetMessagePresenter(VardlinkPresenter presenter);

#define VARDLINK_STREAM_BUFFER_SIZE 254
#define VARDLINK_RECORD_BUFFER_SIZE 92

#ifdef __cplusplus
}
#endif

#endif /* VARDLINK_H */
