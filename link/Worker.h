#pragma once
// The bridge between the main window and the unit. Each life of the worker
// thread (a run) builds its own protocol client and result watchdog, carries
// out the commands of w_queue, steps the client and turns what the client hands
// over into messages on g_queue.
//
// Threads: the main thread calls only the constructor, start_process_thread,
// is_process_thread_alive and the destructor. Everything else runs on the
// worker thread; the two queues are the only thing both threads touch, and
// every message carries values.
//
// One transfer at a time: a download or an upload asked for while one is under
// way is refused (a console line says so), and a run that ends with one under
// way tells which one and how far it came in its last report.
//
// g_queue's bound (MessageQueue::set_bound, set by the window) holds the
// worker back: while the window is that far behind, the worker reads nothing
// from the unit, and that time counts toward none of the link's time-outs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/ZPC_ClientManage.h"
#include "records/Clock.h"
#include "records/Codes.h"
#include "records/TimerSw.h"

// Samples per APPEND_SAMPLES batch.
inline constexpr std::size_t SAMPLES_BUFFER_THR = 10;
// The most messages one pass of the worker puts on g_queue: the worker takes
// a step only while g_queue has room for that many within its bound.
inline constexpr std::size_t PASS_MESSAGES_MAX = 8;

class Worker {
public:
    // The queues must outlive the worker. `clock` times the result watchdog,
    // the client's time-outs and WORKER_SLEEP.
    Worker(MessageQueue& g_queue, MessageQueue& w_queue, int port = ZPC_DEFAULT_PORT,
           const Clock& clock = SystemClock());
    // Stops a running thread (a WORKER_STOP on w_queue) and joins it.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts a run unless one is alive; a finished thread is joined first.
    void start_process_thread();
    // True while a run is going on.
    bool is_process_thread_alive() const;

    MessageQueue& g_queue;
    MessageQueue& w_queue;

private:
    struct Run;
    class ListeningClock;
    // How a run ends: the report to send last, and whether the commands still
    // waiting are thrown away.
    struct RunEnd {
        std::optional<Message> report;
        bool drain = true;
    };

    void _process();
    std::optional<RunEnd> _pass(Run& run);
    bool _window_behind(Run& run);
    std::optional<RunEnd> _commands(Run& run, bool& took_command);
    std::optional<RunEnd> _command(Run& run, Message& msg, double& sleep_s, bool& disconnect_accepted);
    void _sleep(Run& run, double seconds);
    void _upload(const Message& msg);
    bool _refuse_second_transfer(QCode_e requested) const;
    Message _with_cut_transfer(Message report) const;
    void _firmware_check(Run& run);
    void _poll_download(const Run& run);
    void _poll_upload(const Run& run);
    void _poll_resets();
    void _acq_start(Run& run);
    void _sample(Run& run, const ZPC_ClientManage::TorqueTime& tt);
    void _peak_text(Run& run);
    void _result(Run& run);
    RunEnd _watchdog_exit(Run& run);
    void _send_samples();
    void _reset_run_flags();
    // Empties w_queue; a measure windup among what it held still counts.
    void _drop_commands();
    void _windup_measure_id();

    const int _port;
    const Clock& _clock;

    // Main thread only.
    std::thread process_thread;
    // Set by the main thread when a run starts, cleared by the run at its end.
    std::atomic<bool> _alive{false};

    // Worker thread only (runs are joined before the next one starts).
    std::unique_ptr<ZPC_ClientManage> _zpc_client;
    bool _flag_connected_curr = false;
    bool _flag_connected_prev = false;
    bool _flag_downloading_curr = false;
    bool _flag_uploading_curr = false;
    int _prg_curr_in_updwn = -1;
    bool _flag_resetting_prg_curr = false;
    bool _flag_resetting_prg_prev = false;
    bool _flag_resetting_screw_curr = false;
    bool _flag_resetting_screw_prev = false;
    std::vector<Sample> _samples;
    std::int64_t _samples_cnt = 0;
    std::int64_t _measure_id = 0;
    std::int64_t _group_measure_id = 0;
    std::int64_t _prg_swap_measure_id = 0;
};
