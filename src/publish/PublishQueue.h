// The readings waiting for the broker: in order, and bounded, so a broker
// that is away for long costs a known amount of memory; beyond the bound the
// oldest are dropped and counted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CPublishQueue {
public:
    CPublishQueue(std::size_t maxMessages, std::size_t maxBytes) : m_maxMessages(maxMessages), m_maxBytes(maxBytes) {}

    void Push(std::string payload) {
        m_bytes += payload.size();
        m_queue.push_back(std::move(payload));
        while (m_queue.size() > m_maxMessages || (m_bytes > m_maxBytes && m_queue.size() > 1)) {
            m_bytes -= m_queue.front().size();
            m_queue.pop_front();
            ++m_dropped;
        }
    }
    bool Empty() const { return m_queue.empty(); }
    std::size_t Size() const { return m_queue.size(); }
    const std::string& Front() const { return m_queue.front(); }
    void Pop() {
        m_bytes -= m_queue.front().size();
        m_queue.pop_front();
    }
    std::string TakeFront() {
        std::string payload = std::move(m_queue.front());
        Pop();
        return payload;
    }
    std::uint64_t Dropped() const { return m_dropped; }

private:
    std::size_t m_maxMessages;
    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    std::deque<std::string> m_queue;
    std::uint64_t m_dropped = 0;
};
