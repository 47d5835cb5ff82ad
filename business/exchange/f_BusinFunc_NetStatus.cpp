// Network status: whether the tax server of the sub-application can be reached, tested the way
// every exchange reaches it (the exchange object's HTTP component with the operator's proxy and
// TLS settings), so that the status and the exchanges never disagree.
#include "f_BusinFunc.h"
#include "f_HttpInvoker.h"

#include "Kestrine.h"
#include "Palvere.h"
#include "WinMsg.h"
#include "f_CommunicationConfig.h"
#include "f_DataVO.h"

void SetNetStatus()
{
    // A check of its own: it runs in the host's run as it stands now.
    SetNetStatus(TRunState::Current());
}

void SetNetStatus(const TRunState& run)
{
    try {
        TDataVO* bag = GetComConfigVO(GetCurSubAppCode());
        TCommuniConfig* cfg
            = bag ? bag->getObject<TCommuniConfig>(QStringLiteral("GRSDSFSJSCOMMUNICATION")) : nullptr;
        const TCommuniServer* s = cfg && cfg->GetServerCount() > 0 ? cfg->GetServers(0) : nullptr;
        if (s) {
            QString path = s->Path;
            if (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            gbNetConnected = TestConnected(
                s->Address + QLatin1Char(':') + QString::number(s->Port) + QLatin1Char('/') + path, run);
        } else {
            gbNetConnected = false; // no server configured: nothing can be reached
        }
        if (const intptr_t h = FindWindow(QStringLiteral("Tfrm_Quenda")))
            SendMessage(h, WEXO_MSG_NETSTATUS, 0, 0);
    } catch (...) {
        // the flag keeps its value; the caller goes on
    }
}
