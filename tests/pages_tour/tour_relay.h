#pragma once
// A fault relay of the step's own in front of the tour's server: the tour's client
// goes through it for as long as it lives, with a session of its own. The relay
// reads plain HTTP: over https the step is skipped.

#include <QString>
#include <memory>

#include "server_link/config_file.h"
#include "server_link/connection.h"
#include "server_link/globals.h"
#include "server_link/rest_client.h"
#include "tests/support/fault_relay.h"
#include "tour.h"

class ThroughRelay {
public:
    explicit ThroughRelay(Tour& tour) : m_relay(plainHttp(), ServerAddress), m_program(std::move(Client))
    {
        Client = std::make_unique<TSQLHttpClient>("127.0.0.1", m_relay.portText(), *Model,
                                                  TimeoutsForMode(0));
        if (!Client->SetUser(tour.user().toStdString(), tour.password().toStdString())) {
            Client = std::move(m_program); // the destructor does not run after a throw here
            tour.require(false, "no session through the relay");
        }
    }
    ~ThroughRelay() { Client = std::move(m_program); }
    ThroughRelay(const ThroughRelay&) = delete;
    ThroughRelay& operator=(const ThroughRelay&) = delete;

    trimelon::testing::FaultRelay& relay() { return m_relay; }

private:
    static int plainHttp()
    {
        if (ConfiguredSecurity().tls)
            throw TourSkip("the step's relay reads plain HTTP, and this server speaks https");
        return std::stoi(ServerPort);
    }

    trimelon::testing::FaultRelay m_relay;
    std::unique_ptr<TSQLHttpClient> m_program;
};
