// The HTTPS server on 127.0.0.1: API, optional control interface, certificates and state.
#pragma once

#include "options.h"
#include "services.h"

#include <memory>
#include <string>

namespace httplib {
class SSLServer;
}

namespace zarnel::devserver {

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Prepares the state directory, certificates, database and demo data, and binds the port.
    bool start(std::string& error);
    int port() const { return port_; }
    const std::string& ca_path() const { return ca_path_; }
    const std::string& site_url() const { return services_.site_url; }

    // Serves until stop() is called (from any thread).
    void run();
    void stop();

private:
    bool prepare_state(std::string& error);
    bool bind(std::string& error);
    void add_routes();

    Options options_;
    Services services_;
    std::unique_ptr<httplib::SSLServer> http_;
    int port_ = 0;
    std::string ca_path_;
};

} // namespace zarnel::devserver
