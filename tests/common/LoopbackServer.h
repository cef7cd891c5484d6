#pragma once
// The settings of a game server for a test or benchmark: on 127.0.0.1 at a port chosen when it binds, its store,
// certificate and key in a folder of the caller's own, and the shipped resources.
#include <filesystem>

#include "Certificates.h"
#include "ServerOptions.h"

inline volleyserver::ServerOptions LoopbackServerOptions(const std::filesystem::path& dir) {
    volleyserver::ServerOptions options;
    options.dataDir = dir;
    options.port = 0;
    options.certificateFile = dir / "server-cert.pem";
    options.keyFile = dir / "server-key.pem";
    options.resourcesDir = SV_SOURCE_RESOURCES;
    volleyserver::WriteCertificateFiles(volleyserver::MakeCertificate(volleyserver::CertificateRequest{}),
                                        options.certificateFile, options.keyFile);
    return options;
}
