/*
 * Supplies two fixed sets of formatting conventions, English and German. A builder fills in each
 * set when its accessor is first called, and later callers share that same constant object, so a
 * change in a builder reaches all users of the set.
 */
#include "rtl/text/format_settings.h"

namespace rtl {
namespace {

FormatSettings MakeEnglish() {
  FormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.ListSeparator = u',';
  s.ShortDateFormat = u"MM/dd/yyyy";
  s.LongDateFormat = u"dddd, MMMM d, yyyy";
  // Minutes are nn, since MM already stands for the month in the date patterns.
  s.ShortTimeFormat = u"hh:nn";
  s.LongTimeFormat = u"hh:nn:ss";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  s.CurrencyString = u"$";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 1;  // "-$1"
  s.CurrencyDecimals = 2;
  s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  s.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                    u"Thursday", u"Friday", u"Saturday"};
  return s;
}

FormatSettings MakeGerman() {
  FormatSettings s;
  // Point and comma swap roles against the English set: 1234.5 as ffNumber with 2 decimals reads
  // "1.234,50".
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  // A comma in lists would be confused with the decimal separator.
  s.ListSeparator = u';';
  s.ShortDateFormat = u"dd.MM.yyyy";
  s.LongDateFormat = u"dddd, d. MMMM yyyy";
  s.ShortTimeFormat = u"hh:nn";
  s.LongTimeFormat = u"hh:nn:ss";
  s.TimeAMString = u"";
  s.TimePMString = u"";
  s.CurrencyString = u"\u20AC";
  s.CurrencyFormat = 3;  // "1 €"
  s.NegCurrFormat = 8;   // "-1 €"
  s.CurrencyDecimals = 2;
  s.ShortMonthNames = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                       u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};
  s.LongMonthNames = {u"Januar", u"Februar", u"M\u00E4rz",  u"April",   u"Mai",      u"Juni",
                      u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
  // Starts with Sunday like the English list, so one index names the same day in both sets.
  s.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  s.LongDayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch",
                    u"Donnerstag", u"Freitag", u"Samstag"};
  return s;
}

}  // namespace

const FormatSettings& FormatSettings::English() {
  // Initialised once, even when threads make the first call together; callers may keep the
  // reference.
  static const FormatSettings settings = MakeEnglish();
  return settings;
}

const FormatSettings& FormatSettings::German() {
  static const FormatSettings settings = MakeGerman();
  return settings;
}

}  // namespace rtl
