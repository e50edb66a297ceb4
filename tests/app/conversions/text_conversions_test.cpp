// Transliteration, capitalised words, Roman numerals and numbers in words.
#include <gtest/gtest.h>

#include "app/conversions/text_conversions.h"

namespace {

// U converts a result from the program's single-byte code page with AnsiToUtf8, so it can be
// compared with the UTF-8 literals in this file.
std::string U(const AnsiString& s) { return AnsiToUtf8(s); }

TEST(TextConversions, TransliterationSpellsEveryLetterAndCopiesTheRest) {
  // Some letters become several Latin letters ("Shch", "yo", "zh"). A capital letter capitalises
  // only the first of them.
  EXPECT_EQ(TranslitRus2Lat(W1251("Щука и ёж")), "Shchuka i yozh");
  EXPECT_EQ(TranslitRus2Lat(W1251("объём")), "ob'yom");
  EXPECT_EQ(TranslitRus2Lat(W1251("Мы")), "My");
  // Both signs become an apostrophe and Ы becomes Y. Each capital keeps only its first Latin
  // letter upper case: Ц gives "Ts", Х gives "Kh".
  EXPECT_EQ(TranslitRus2Lat(W1251("ЪЬЫ Ёлка, Юля, Цех, Хор, Эхо, Яма, Жук, Чай, Шар")),
            "''Y Yolka, Yulya, Tsekh, Khor, Ekho, Yama, Zhuk, Chay, Shar");
  // The whole lower-case alphabet in order, so every letter's spelling is checked once.
  EXPECT_EQ(TranslitRus2Lat(W1251("абвгдеёжзийклмнопрстуфхцчшщьыъэюя")),
            "abvgdeyozhziyklmnoprstufkhtschshshch'y'eyuya");
  // The length 5 is passed so that the embedded NUL stays in the string. Latin letters,
  // punctuation, the NUL and a byte outside the letter table are all copied unchanged.
  EXPECT_EQ(TranslitRus2Lat(std::string("a\0<\xB9>", 5)), std::string("a\0<\xB9>", 5));
  EXPECT_EQ(TranslitRus2Lat(""), "");
}

TEST(TextConversions, CapitalisedWords) {
  // The rest of each word is lowered. An apostrophe inside a word does not start a new one, so the
  // result is "O'neil".
  EXPECT_EQ(proper("hello WORLD o'neil"), "Hello World O'neil");
  // A digit ends a word, so the letter after it is capitalised: "Abc1Def".
  EXPECT_EQ(proper("abc1def"), "Abc1Def");
  EXPECT_EQ(proper(""), "");
  // A leading quote is not part of the word, and a hyphen splits words.
  EXPECT_EQ(proper("'quoted' x-ray"), "'Quoted' X-Ray");
  // Russian words by the same case table, «ё» included; a mixed word is one word.
  EXPECT_EQ(U(proper(W1251("съешь же ЕЩЁ этих булок, ёжик"))), "Съешь Же Ещё Этих Булок, Ёжик");
  EXPECT_EQ(U(proper(W1251("ПРИВЕТabc мир д'артаньян 2х"))), "Приветabc Мир Д'артаньян 2Х");
}

TEST(TextConversions, RomanNumerals) {
  EXPECT_EQ(IntToRoman(1994), "MCMXCIV");
  EXPECT_EQ(IntToRoman(4), "IV");
  EXPECT_EQ(IntToRoman(3999), "MMMCMXCIX");
  // Zero and negative numbers give an empty string.
  EXPECT_EQ(IntToRoman(0), "");
  EXPECT_EQ(IntToRoman(-7), "");
  // There is no upper limit: thousands are repeated M's, so 5000 gives five of them.
  EXPECT_EQ(IntToRoman(5000), "MMMMM");
}

TEST(TextConversions, NumbersInWords) {
  EXPECT_EQ(U(NumberToWords("21")), "двадцать один");
  // The thousands group takes the feminine "две" and the form "тысячи".
  EXPECT_EQ(U(NumberToWords("2001")), "две тысячи один");
  EXPECT_EQ(U(NumberToWords("1000000")), "один миллион");
  // Leading zeros are skipped before the digits are grouped.
  EXPECT_EQ(U(NumberToWords("0012")), "двенадцать");
  // All zeros give "Ноль", the only result here that starts with a capital.
  EXPECT_EQ(U(NumberToWords("000")), "Ноль");
  EXPECT_EQ(U(NumberToWords("111111")), "сто одиннадцать тысяч сто одиннадцать");
  EXPECT_EQ(U(NumberToWords("1")), "один");
  // A teen takes "тысяч" even though the group ends in 1.
  EXPECT_EQ(U(NumberToWords("11000")), "одиннадцать тысяч");
  EXPECT_EQ(U(NumberToWords("22000")), "двадцать две тысячи");
  EXPECT_EQ(U(NumberToWords("5000")), "пять тысяч");
  EXPECT_EQ(U(NumberToWords("3000000")), "три миллиона");
  EXPECT_EQ(U(NumberToWords("999999999999")),
            "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
            "девяносто девять тысяч девятьсот девяносто девять");
  // Groups are read from the right as 1|002|003|004. Each group is spoken with its scale word, and
  // zeros inside a group are silent.
  EXPECT_EQ(U(NumberToWords("1002003004")), "один миллиард два миллиона три тысячи четыре");
  EXPECT_EQ(NumberToWords(""), "");
  // Not a number of at most 12 digits: given back as it is.
  EXPECT_FALSE(IsNumberWordsInput("1234567890123"));
  EXPECT_FALSE(IsNumberWordsInput("-5"));
  EXPECT_FALSE(IsNumberWordsInput("1 000"));
  EXPECT_TRUE(IsNumberWordsInput(""));
  // Input that is refused comes back exactly as given.
  EXPECT_EQ(NumberToWords("12a"), "12a");
  EXPECT_EQ(NumberToWords("1234567890123"), "1234567890123");
}

}  // namespace
