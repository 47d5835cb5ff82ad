#pragma once
// The patch of every agent's configuration documents: comprehensive parameters 1016 (merged: the
// agent's own values of five settings survive), tax formulas 1002 and income items 1001
// (replaced), all agents in one transaction on the patch connection.
#include <QList>
#include <QPair>
#include <QString>

class TAgentPatcher {
public:
    // Agent code and state: "0" up to date, "1" deduction standard, "2" formulas, "3" both.
    QList<QPair<QString, QString>> Agents;

    void ReadAgentList();
    int DetectAgentStates();                                        // 0 or 9
    int ApplyPatchToAgents(const QString& file1016, const QString& file1002, const QString& file1001);
    int MergeGeneralParameters(const QString& file, const QString& agent);
    int ReplaceFormulaDoc(const QString& file, const QString& agent) { return replaceDoc(QStringLiteral("1002"), file, agent); }
    int ReplaceIncomeItemDoc(const QString& file, const QString& agent) { return replaceDoc(QStringLiteral("1001"), file, agent); }
    QString LastError() const { return err_; }

private:
    int checkDeductionStandard(int index);
    int checkFormulaVersion(int index);
    int replaceDoc(const QString& type, const QString& file, const QString& agent);
    QString err_;
};

// The agent's latest document of a type (greatest GXSJ; the first such row): its row id and
// bytes. False when the query fails; `rowId` is 0 when the agent has none.
bool ReadLatestDocument(const QString& type, const QString& agent, qint64& rowId, QByteArray& doc, QString* err = nullptr);
// Writes the document into that row; false when the row was not written.
bool WriteLatestDocument(qint64 rowId, const QByteArray& doc, QString* err = nullptr);
