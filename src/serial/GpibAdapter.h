// What goes over the port of a Prologix-style GPIB adapter (a GPIB-USB
// adapter on a serial port, or its Ethernet model on a TCP port), as pure
// bytes and time: the controller set-up, each instrument's command framed
// for the adapter (its address, escaping, the read of a query's answer),
// and the adapter's bytes sorted into answers for the instrument that was
// asked. No port here: the owner of the port moves the bytes.
//
// The adapter is told to read an instrument only when a query's answer is
// wanted (++auto 0), so at most one read is in flight on the adapter, and a
// message for another instrument waits until that read is over; the
// adapter's address is switched only when it must be.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class CGpibAdapter {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // The addresses an instrument may have (31 is no address: it means "untalk").
    static constexpr unsigned kMaxAddress = 30;
    // The adapter's read timeout, ++read_tmo_ms, must lie in this range.
    static constexpr int kMinReadTimeoutMs = 1;
    static constexpr int kMaxReadTimeoutMs = 3000;

    // The read timeout for a query timeout of `seconds`, in the adapter's range.
    static int ReadTimeoutMs(double seconds);
    // ESC before each CR, LF, ESC and '+': the adapter passes them to the
    // instrument instead of taking them for the end of a command or for
    // one of its own.
    static std::string Escape(std::string_view data);
    // The set-up of a controller that reads only when told: each line ends
    // with LF; the version is asked last.
    static std::string ControllerSetup(int readTimeoutMs);

    explicit CGpibAdapter(int readTimeoutMs = 1000);
    // The read timeout of the next set-up (clamped to the adapter's range).
    void SetReadTimeout(int readTimeoutMs);

    // The port has just been opened: nothing is known of the adapter (its
    // address, a read it may have been doing), nothing waits.
    void Reset();
    // The controller set-up has been sent, the version asked with it: the
    // next line from the adapter is its version (whatever it says).
    void SetUpSent(TimePoint now);
    bool SetUp() const { return m_setUp; }
    // Whether the answer to ++ver is still awaited.
    bool VersionPending() const { return m_versionPending; }
    // No answer to ++ver came: a clone that does not know it. Later lines
    // are sorted as usual.
    void VersionNotAnswered() { m_versionPending = false; }
    // The adapter's answer to ++ver, as it came (empty: none came).
    const std::string& Version() const { return m_version; }

    // A command (`query`: its answer is read) with its own line end for the
    // instrument at `address`; it waits behind what is before it.
    void Submit(unsigned address, std::string_view command, bool query);
    // The bytes to write to the adapter now: the waiting messages up to and
    // including the next query, each after ++addr when the adapter's
    // address must change, escaped, the query followed by ++read eoi. A
    // query starts a read at `now`, and nothing more goes out until it is
    // over. Empty when nothing may go now.
    std::string TakeOutgoing(TimePoint now);
    // The last write failed: the adapter's address is not known any more
    // (it is sent again), and the read it may have started is not awaited.
    void WriteFailed();

    // Bytes that came from the adapter at `now`. A whole line is the
    // answer of the read in flight (and ends it), the version after
    // SetUpSent, or else a stray line (a clone that reads on its own, an
    // instrument that talks unasked): skipped and counted.
    void Received(std::string_view bytes, TimePoint now);
    // Answer lines (with their line end) for `address`, in order, handed out.
    std::string TakeAnswers(unsigned address);
    std::size_t AnswerBytes(unsigned address) const;
    // Forgets what came and is not handed out (a purge of the port's input):
    // a partial line, the answers waiting; a read in flight is over.
    void DropIncoming();

    // The timed work: a read that brought nothing within the adapter's read
    // timeout and a margin is over (no instrument at the address, or it did
    // not answer), and so is a partial answer that stopped that long.
    void Tick(TimePoint now);
    // When Tick has work; none when no read is in flight.
    std::optional<TimePoint> NextDue() const;

    bool ReadInFlight() const { return m_read.has_value(); }
    // The address whose answer is being read, when a read is in flight.
    std::optional<unsigned> ReadAddress() const {
        return m_read ? std::optional<unsigned>(m_read->address) : std::nullopt;
    }
    // The adapter's current address, when known.
    std::optional<unsigned> Address() const { return m_address; }
    std::uint64_t StrayLines() const { return m_strayLines; }
    // Reads that ended with no answer line.
    std::uint64_t ReadsTimedOut() const { return m_readsTimedOut; }
    std::size_t Waiting() const { return m_queue.size(); }
    int ReadTimeout() const { return m_readTimeoutMs; }

private:
    struct Message {
        unsigned address;
        std::string command;
        bool query;
    };
    struct Read {
        unsigned address;
        TimePoint lastActivity;  // the read's start, then the last byte of its answer
    };
    enum class LineFor { Nobody, Answer, Version, Stray };

    // How long after the adapter's read timeout a silent read is given up:
    // half the timeout, at most half a second.
    TimePoint ReadOverAt() const;
    void LineEnded();

    int m_readTimeoutMs;
    bool m_setUp = false;
    bool m_versionPending = false;
    std::string m_version;
    std::optional<unsigned> m_address;
    std::deque<Message> m_queue;
    std::optional<Read> m_read;
    // The line being received: whom it is for, and its bytes so far.
    LineFor m_lineFor = LineFor::Nobody;
    unsigned m_lineAddress = 0;
    std::string m_line;
    bool m_afterCr = false;  // an LF right after a CR ends nothing more
    std::map<unsigned, std::string> m_answers;
    std::uint64_t m_strayLines = 0;
    std::uint64_t m_readsTimedOut = 0;
};
