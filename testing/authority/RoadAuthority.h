#pragma once
// The simulated authority as a receiving server that follows what was posted to it: it takes
// every declaration, remembers each declaration's kind, count, month and tax, and answers the
// later requests from that. By default a declaration's feedback fetch brings the declaration
// feedback as accepted and the next one its deduction feedback (what is left of the declared tax
// deducted); later fetches bring the declaration feedback again. The deduction feedback's line of
// the tax (levy item "06", sub-item "0100") and its YKKHJ/YKJE count what was collected before: a
// correction's earlier deduction, an accepted payment. A script of answers, one a line, replaces
// the default answer of the next requests of an action code, in order:
//
//   # a comment; blank lines are skipped
//   6022 declaration          the declaration feedback: accepted, with the kind and count posted
//   6022 failed [text]        the declaration feedback: failed (SFCG 0)
//   6022 noresult             a declaration feedback that says no result (no SFCG)
//   6022 processing           the declaration feedback: still processing (SFCG 2)
//   6022 deduction [result]   the deduction feedback: deducted (default: what is left collected
//                             now), failed (nothing collected: it is to pay) or pending (the
//                             deduction under way; the next fetch brings it deducted)
//   6022 void [kind]          the declaration voided (SFCG 6 with the count posted and the kind
//                             posted, or the kind given: 0 normal, 1 correction, 2 self-check)
//   6022 penalty [fine]       the penalty feedback file: a correction order, a penalty notice of
//                             the fine (default 200) and the declaration's month as overdue
//   6025 decision <fine>      a new penalty decision of the fine (a new document number)
//   6027 refused [text]       the payment refused by the authority with the text
//   6028 refused [text]       the declaration password refused
//
// Without a script line a 6025 brings the declaration's standing decision (200 yuan unless a
// scripted one replaced it); a 6026 charges a late fee of 0.05 % a day over 10 days on each tax
// line it lists (none on fines); a 6027 is accepted: every line sent is collected (the tax with the
// late fee last computed on it), and the declaration's next feedback fetch brings a deduction
// feedback that reports them paid, the fine and the late fee as lines of their own; 6028 and
// 6029 follow the password the agent set (any password until one is set), and the first
// configuration download (6021) brings the
// region's comprehensive parameters (document 1016 with a local average monthly wage of
// 10,000 yuan); later ones say that every document is current.
#include "AuthorityServer.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace wexoauth {

class RoadAuthority {
public:
    // Installs the handlers of every action code the road uses on the server.
    explicit RoadAuthority(AuthorityServer& server);
    ~RoadAuthority();
    RoadAuthority(const RoadAuthority&) = delete;
    RoadAuthority& operator=(const RoadAuthority&) = delete;

    // Adds the lines of a script (a file, or its text): false, with the line and what is wrong
    // with it, when any line cannot be read; then nothing of it is added.
    bool loadScript(const QString& path, QString& error);
    bool addScript(const QString& text, QString& error);
    // Script lines not yet used.
    int pending() const;

    // The region's comprehensive parameters that the first configuration download brings.
    static QByteArray regionalParameters();
    static constexpr double kLocalAverageWage = 10000;

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace wexoauth
