#pragma once
// The originally declared amounts of a self-check row: before an imported row of a wage kind is
// computed, the person's normal row of the same period that belongs to a declared declaration
// gives the row its income already declared (YSBSRE) and its tax already declared (CBYNSE).
//
// One routine for the ten kinds, driven by the kind's description: its table, its income column
// and its period key (the process's pay month; the annuity's exact period start and end). Of several
// declared rows the latest declaration counts (SBSJ of its SBZB row, then its number).
#include "pellin_export.h"
#include "c_income_process.h"

// Changes the row, or leaves it alone when no declared row is found or the read fails.
PELLIN_EXPORT void ReadDeclaredRow(TIncomeProcess& process, TIncomeRow& row);
// Makes the process's file import run ReadDeclaredRow on every row before it is computed.
void UseDeclaredAmounts(TIncomeProcess& process);
