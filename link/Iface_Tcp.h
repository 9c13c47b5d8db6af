#pragma once
// One IPv4 TCP stream to the unit. Socket faults never reach the caller as
// errors: each prints one "Iface_Tcp Ex: " line, closes the socket and latches
// the connection error, which the protocol client polls after every read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Iface_Tcp {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 5000;
    static constexpr int SEND_TIMEOUT_MS = 100;

    Iface_Tcp() = default;
    ~Iface_Tcp();
    Iface_Tcp(const Iface_Tcp&) = delete;
    Iface_Tcp& operator=(const Iface_Tcp&) = delete;

    // IpAddr must be a dotted IPv4 address: no name lookup is ever made.
    // Does nothing while an error is latched or a socket is open.
    void Connect(const std::string& IpAddr, int Port);
    bool GetConnected() const;
    bool GetConnectionError() const { return _connection_error; }
    void ResetConnectionError() { _connection_error = false; }

    // What has arrived, up to MaxLength bytes, waiting at most Timeout_s for the
    // first byte. Empty on time-out, when not connected and on any fault.
    std::vector<std::uint8_t> ReadAvailable(std::size_t MaxLength, double Timeout_s);
    // The same into the caller's buffer: the number of bytes read. A read
    // first tries the socket, and polls only when nothing is waiting.
    std::size_t ReadInto(std::uint8_t* dst, std::size_t max_length, double timeout_s);
    // True when the last read found nothing and waited (its time-out was not 0).
    bool GetLastReadWaited() const { return _last_read_waited; }
    // All of ListTX goes out within SEND_TIMEOUT_MS or the link counts as broken.
    void SendList(const std::vector<std::uint8_t>& ListTX);
    // Closes a connected socket; true when it was closed and dropped.
    bool Disconnect();
    // Closes and latches without a line of its own (callers print theirs).
    void RaiseError();

private:
    void _signal_error(const std::string& err_msg);
    void _close_socket();

    int _sock = -1;
    bool _connected = false;
    bool _connection_error = false;
    bool _last_read_waited = false;
};
