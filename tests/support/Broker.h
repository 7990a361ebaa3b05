// A Mosquitto broker of the test's own on a free loopback port, with a
// configuration of its own (no system service), and subscribers as
// mosquitto_sub child processes whose lines the test waits for.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Wait.h"
#include "platform/tools/FreePort.h"
#include "platform/tools/Process.h"

class TestBroker {
public:
    // `extra` is added to the listener's configuration (TLS, passwords).
    TestBroker(const std::filesystem::path& dir, const std::string& extra = "allow_anonymous true\n")
        : m_dir(dir), m_extra(extra) {
        std::filesystem::create_directories(dir / "persist");
    }
    static bool Available() { return std::filesystem::exists("/usr/sbin/mosquitto"); }
    int Port() const { return m_port; }

    // Starts (or starts again, on the same port) and waits until it listens.
    bool Start() {
        if (m_port == 0) m_port = plat::FreeLoopbackPort();
        std::ofstream conf(m_dir / "mosquitto.conf", std::ios::trunc);
        // Started as root (CI), the broker would drop to the mosquitto user,
        // who cannot read the test's private folder; "root" keeps it as it is.
        conf << "per_listener_settings false\nuser root\n"
             << "persistence true\npersistence_location " << (m_dir / "persist").string() << "/\n"
             << "log_dest stderr\nlog_type all\n"
             << "listener " << m_port << " 127.0.0.1\n"
             << m_extra;
        conf.close();
        m_proc = std::make_unique<plat::CChildProcess>();
        plat::SpawnOptions o;
        o.argv = {"/usr/sbin/mosquitto", "-c", (m_dir / "mosquitto.conf").string()};
        o.discardStdout = true;
        std::string why;
        if (!m_proc->Start(o, &why)) return false;
        return m_proc->WaitForStderr(" running", kWait);
    }
    // SIGTERM: the broker saves its sessions and goes away.
    bool Stop() {
        if (!m_proc) return true;
        m_proc->Signal(15);
        const bool ok = m_proc->WaitExit(kWait).has_value();
        m_proc.reset();
        return ok;
    }
    // A broker that has stopped answering: connections are accepted by the
    // system, but nothing comes back until Resume.
    bool Pause() { return m_proc && m_proc->Signal(SIGSTOP); }
    bool Resume() { return m_proc && m_proc->Signal(SIGCONT); }
    ~TestBroker() {
        Resume();
        Stop();
    }

private:
    std::filesystem::path m_dir;
    std::string m_extra;
    int m_port = 0;
    std::unique_ptr<plat::CChildProcess> m_proc;
};

// mosquitto_sub printing "TOPIC PAYLOAD" lines. A persistent session
// (`clientId` not empty) keeps what arrives while the broker restarts.
class TestSubscriber {
public:
    bool Start(int port, const std::string& topic, const std::vector<std::string>& extra = {},
               const std::string& clientId = {}) {
        plat::SpawnOptions o;
        // Line-buffered, so each message reaches us as it arrives.
        o.argv = {"/usr/bin/stdbuf", "-oL", "/usr/bin/mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", topic, "-v",
                  "-q", "1", "-d"};
        if (!clientId.empty()) o.argv.insert(o.argv.end(), {"-c", "-i", clientId});
        o.argv.insert(o.argv.end(), extra.begin(), extra.end());
        std::string why;
        if (!m_proc.Start(o, &why)) return false;
        // -d: the client's own trace goes to standard output; its SUBACK
        // tells that the subscription stands.
        while (auto line = m_proc.ReadLine(kWait)) {
            if (line->find("received SUBACK") != std::string::npos) return true;
        }
        ADD_FAILURE() << "mosquitto_sub ended: " << m_proc.Stdout() << m_proc.Stderr();
        return false;
    }
    // The next message line, skipping the client's trace lines.
    std::optional<std::string> Next(std::chrono::milliseconds timeout = kWait) {
        while (auto line = m_proc.ReadLine(timeout)) {
            if (line->rfind("Client ", 0) == 0 || line->rfind("Subscribed ", 0) == 0) continue;
            return line;
        }
        return std::nullopt;
    }

private:
    plat::CChildProcess m_proc;
};
