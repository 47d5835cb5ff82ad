/*
 * Builds the columns of an income grid from a kind's description, starting each from a named
 * editor template and overwriting it with the kind's own settings.
 */
#include "KindGrid.h"

#include "f_income_data.h"

QList<TTreeListColumn> KindGridColumns(const TIncomeKindDesc& kind)
{
    QList<TTreeListColumn> cols;
    for (const TKindColumn& k : kind.columns) {
        // Indexed by the numeric value of TColumnEdit, so the entries must keep the enum's order,
        // and a new enum value needs its entry here.
        static const char* const editors[] = {
            "cxTextEditReadOnly",   // ReadOnly
            "cxTextEdit",           // Text
            "cxCurrency",           // Amount
            "cxCurrencyReadOnly",   // AmountReadOnly
            "cxInteger",            // Integer
            "cxSLReadOnly",         // RateReadOnly
            "cxTextEditReadOnly",   // IdType: shown by name, chosen in the edit dialog
        };
        TTreeListColumn c = Tfrm_income_data::EditRepositoryItem(QString::fromLatin1(editors[int(k.edit)]));
        c.Name = k.objectName;
        c.Caption = k.caption;
        c.Width = k.width;
        c.Visible = k.visible;
        c.Tag = k.tag;
        c.FixedLeft = k.fixedBand;
        c.FooterSum = k.footer == TColumnFooter::Sum;
        // Amounts grouped by thousands ("#,##0.00;-#,##0.00"); rates and counts as they are.
        if (k.edit == TColumnEdit::Amount || k.edit == TColumnEdit::AmountReadOnly) c.Thousands = true;
        // The two date columns are recognised by field name, whatever editor they use.
        if (k.field == QLatin1String("QSRQ") || k.field == QLatin1String("ZZRQ")) c.Kind = TColumnKind::Date;
        cols << c;
    }
    return cols;
}

void SetupKindGrid(TTreeListGrid* grid, const TIncomeKindDesc& kind)
{
    if (!grid) return;
    // The model must hold the new columns before ApplyColumns brings them to the grid.
    grid->Model()->SetColumns(KindGridColumns(kind));
    grid->ApplyColumns();
}
