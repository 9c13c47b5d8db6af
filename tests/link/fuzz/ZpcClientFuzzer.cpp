// libFuzzer entry: the input is what the unit sends after the intro, in one
// piece, followed by a close. The first bytes pick what the worker asks of
// the client while it works through them.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "link/ZPC_ClientManage.h"
#include "records/Clock.h"
#include "tests/support/unit/FakeUnit.h"
#include "tests/support/unit/UnitMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static std::ostringstream sink;
    std::cout.rdbuf(sink.rdbuf());
    sink.str("");

    const std::uint8_t asks = data[0];
    FakeClock clock;
    FakeUnit unit;
    ZPC_ClientManage client("127.0.0.1", unit.port(), clock);
    client.SetCommand(ZPC_CMD_START_CONNECTION);
    client.Manage();
    if (!unit.accept_now(2000)) return 0;
    unit.send_now(unitmsg::intro());
    for (int i = 0; i < 10 && !client.GetConnectState(); ++i) client.Manage();
    if (asks & 1) client.RequestRtcSync();

    unit.send(FakeUnit::Bytes(data + 1, data + size)).close().start();
    for (int step = 0; step < 4000 && !client.GetConnectionError(); ++step) {
        client.Manage();
        if ((asks & 2) && step == 3) client.SetCommand(ZPC_CMD_DOWNLOAD_REQ);
        if ((asks & 4) && step == 5) client.SetCommand(ZPC_CMD_UPLOAD_REQ);
        if (asks & 8) {
            client.ConsumeResetPrgFromUnit();
            client.ConsumeResetScrewFromUnit();
        }
        if ((asks & 16) && step % 50 == 49) clock.advance_ms(1500);
        if (client.GetStateZPCClientManage() == ZPC_CLIENT_CONNECTION) break;
    }
    unit.wait_done(5000);
    return 0;
}
