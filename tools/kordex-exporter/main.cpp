// kordex-exporter: the Prometheus exporter for the controllers of a controller list.
#include <csignal>
#include <iostream>
#include <thread>

#include <pthread.h>

#include "tools/kordex-exporter/Exporter.h"
#include "tools/kordex-exporter/ExporterServer.h"

int main(int argc, char** argv)
{
    stEXPORTEROPTIONS options;
    bool bHelp = false;
    bool bVersion = false;
    std::string strError;
    // Bad arguments exit with 2; failures further on exit with 1, so a calling script can tell
    // them apart.
    if (!ExporterArgs::Parse(std::vector<std::string>(argv + 1, argv + argc), &options, &bHelp,
                             &bVersion, &strError))
    {
        std::cerr << "kordex-exporter: " << strError << "\n";
        return 2;
    }
    if (bHelp)
    {
        ExporterArgs::PrintHelp(std::cout);
        return 0;
    }
    if (bVersion)
    {
        std::cout << "kordex-exporter " << KORDEX_VERSION_TEXT << "\n";
        return 0;
    }
    std::vector<CtlFleet::stFLEETUNIT> vUnits;
    if (!CtlFleet::LoadList(options.strList, &vUnits, &strError))
    {
        std::cerr << "kordex-exporter: " << strError << "\n";
        return 1;
    }

    // With a text file directory set, the program probes once, writes the file and exits without
    // opening a port.
    if (!options.strTextfileDir.empty())
    {
        std::vector<std::string> vAddresses;
        for (const auto& unit : vUnits)
            vAddresses.push_back(unit.strAddress);
        CtlProbe::stOPTIONS probeOptions;
        probeOptions.timeout = options.probeTimeout;
        const auto vProbes = CtlProbe::ProbeAll(vAddresses, options.nTextfileJobs, probeOptions);
        // Pairs each probe with its unit by index, so ProbeAll must return results in the order of
        // vAddresses. A controller that is down is only reported here: its result still goes into
        // the text, and the exit code stays 0.
        for (size_t i = 0; i < vUnits.size(); ++i)
            if (!vProbes[i].IsUp())
                std::cerr << "kordex-exporter: probe " << vUnits[i].strAddress << ": "
                          << vProbes[i].strReason << "\n";
        if (!ExporterTextfile::Write(options.strTextfileDir,
                                     ExporterTextfile::Text(vUnits, vProbes), &strError))
        {
            std::cerr << "kordex-exporter: " << strError << "\n";
            return 1;
        }
        return 0;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread
    // (the server's workers included) inherits the blocked mask.
    sigset_t signals;
    // The mask must be set before the server is built or a thread started, because a thread
    // inherits it at creation. A thread with these signals unblocked could receive SIGTERM, and
    // its default action would end the process without Stop().
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string strHost;
    int nPort = 0;
    ExporterArgs::SplitListenAddress(options.strListenAddress, &strHost, &nPort);
    CExporter exporter(vUnits, options, nullptr, &std::cerr);
    CExporterServer server(exporter, options.nMaxConcurrent, options.requestTimeout,
                           options.nMaxConnections);
    // nBound is the port really in use, which differs from nPort when port 0 asked for a free one;
    // the message below therefore prints nBound.
    const int nBound = server.Bind(strHost, nPort);
    if (nBound < 0)
    {
        std::cerr << "kordex-exporter: cannot listen on " << options.strListenAddress << "\n";
        return 1;
    }
    std::cerr << "kordex-exporter: listening on " << strHost << ":" << nBound << ", "
              << vUnits.size() << " controllers in " << options.strList << std::endl;
    // The lambda holds references to signals and server, so the thread must be joined before main
    // leaves this scope.
    std::thread waiter(
        [&]
        {
            int nSignal = 0;
            sigwait(&signals, &nSignal);
            server.Stop();
        });
    const bool bServed = server.Serve();
    // Serve returned on its own (not by a signal): wake the waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // If a signal caused the stop, the waiter is past sigwait and the extra SIGTERM has no effect.
    // Otherwise it ends sigwait, and Stop() is called after Serve has already returned. The thread
    // is not yet joined, so its handle is still valid for pthread_kill.
    waiter.join();
    return bServed ? 0 : 1;
}
