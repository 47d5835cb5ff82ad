/* The libxlsxwriter part of make_writer_workbooks.py: the month arrives on stdin as tab-separated
 * UTF-8 lines (the first the captions); the workbook named by the first argument gets its texts
 * (the first four columns) as strings, its amounts as numbers shown #,##0.00, and its housing fund
 * (the ninth column) as =MIN(x,99999) written without a result. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xlsxwriter.h>

int main(int argc, char **argv)
{
    if (argc != 2) return 2;
    lxw_workbook *wb = workbook_new(argv[1]);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "工资");
    lxw_format *amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    char line[4096];
    lxw_row_t row = 0;
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        lxw_col_t col = 0;
        for (char *cell = strtok(line, "\t"); cell; cell = strtok(NULL, "\t"), ++col) {
            if (row == 0 || col < 4) {
                worksheet_write_string(ws, row, col, cell, NULL);
            } else if (col == 8) {
                char formula[64];
                snprintf(formula, sizeof formula, "=MIN(%s,99999)", cell);
                worksheet_write_formula(ws, row, col, formula, amount);
            } else {
                worksheet_write_number(ws, row, col, strtod(cell, NULL), amount);
            }
        }
        ++row;
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
