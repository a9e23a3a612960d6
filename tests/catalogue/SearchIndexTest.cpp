// The search steps against a plain evaluation of their rules, entry by entry, on a catalogue large enough for
// the two-thread passes and with names chosen to give many near matches.
#include <random>

#include <gtest/gtest.h>

#include "catalogue/KyVexaBase.h"
#include "catalogue/search/KyMarkBits.h"
#include "catalogue/sorting/KySortCompare.h"
#include "support/KyUnicode.h"
#include "tests/TestSwitch.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{
namespace
{

// Pieces of names that fold into one another and into the words below: case, full width, a kana, a kanji, a
// dot; and pieces whose byte forms differ in length: a two-byte letter, characters outside the basic plane
// (pairs of surrogates, one of them with the low half that an undecodable byte also becomes), that byte.
const std::u16string kPieces[] = {u"a",
                                  u"b",
                                  u"c",
                                  u"A",
                                  u"B",
                                  u".",
                                  u"x",
                                  u"ｘ",
                                  u"Ａ",
                                  u"報",
                                  u"告",
                                  u"ア",
                                  u"_",
                                  u"1",
                                  u"é",
                                  u"\U00010080",
                                  u"\U0001F600",
                                  u"\xDC80"};

std::u16string RandomText(std::mt19937& aRandom, std::size_t aMin, std::size_t aMax)
{
    std::u16string text;
    const std::size_t length = aMin + aRandom() % (aMax - aMin + 1);
    for (std::size_t i = 0; i < length; ++i)
        text += kPieces[aRandom() % std::size(kPieces)];
    return text;
}

struct TRequest {
    bool Kind;
    bool Include;
    std::vector<std::u16string> Words;
};

// The rules of each step, written out for one entry at a time.
class TPlainSearch
{
public:
    explicit TPlainSearch(TVexaBase& aBase)
        : fBase(aBase)
    {
    }

    bool Marked(const TKyFile* aFile, const TKyFile* aFocus, bool aSubFolders, const std::vector<TRequest>& aRequests)
    {
        if (aFocus && (aSubFolders ? !TKyFileList::IsLowerFile(aFile, aFocus) : aFile->Parent() != aFocus))
            return false;
        for (const TRequest& request : aRequests) {
            if (Matches(aFile, request) != request.Include)
                return false;
        }
        return true;
    }

private:
    bool Matches(const TKyFile* aFile, const TRequest& aRequest)
    {
        std::vector<std::u16string> words;
        for (const std::u16string& word : aRequest.Words)
            words.push_back(fBase.FoldWord(word));
        const auto holds = [](std::u16string_view aText, const std::u16string& aWord) {
            return !aWord.empty() && aText.find(aWord) != std::u16string_view::npos;
        };
        if (!aRequest.Kind) {
            return std::all_of(words.begin(), words.end(), [&](const std::u16string& aWord) {
                return holds(aFile->Name(), aWord);
            });
        }
        return std::any_of(words.begin(), words.end(), [&](const std::u16string& aWord) {
            return (aWord == u"\\folder" && aFile->IsFolder()) || (aWord == u"\\file" && !aFile->IsFolder())
                || (aWord != u"\\folder" && aWord != u"\\file" && holds(aFile->Ext(), aWord));
        });
    }

    TVexaBase& fBase;
};

class SearchIndexTest : public ::testing::Test
{
protected:
    // About 70,000 entries in two roots, folders up to five deep.
    SearchIndexTest()
    {
        std::mt19937 random(7);
        for (const std::string root : {"/one", "/two"}) {
            fFileSystem.AddRoot(root);
            std::vector<std::string> folders{root};
            for (int i = 0; i < 35000; ++i) {
                const std::string& folder = folders[random() % folders.size()];
                std::u16string name = RandomText(random, 1, 12);
                if (random() % 3 == 0)
                    name += u"." + RandomText(random, 1, 3);
                name += u"_" + DecodeFileName(std::to_string(i)); // unique within the folder
                const double date = 40000 + static_cast<double>(random() % 5000);
                if (random() % 8 == 0 && std::count(folder.begin(), folder.end(), '/') < 6)
                    folders.push_back(fFileSystem.AddFolder(folder, EncodeFileName(name), date));
                else
                    fFileSystem.AddFile(folder, EncodeFileName(name), 1, date);
            }
            fBase.RootDirs().AddKeyValue(DecodeFileName(root.substr(1)), DecodeFileName(root));
        }
        fBase.FileLimitation = false;
        fBase.GetFileList();
    }

    void Run(const TKyFile* aFocus, bool aSubFolders, const std::vector<TRequest>& aRequests)
    {
        fSearched->SetList(aFocus, aSubFolders);
        for (const TRequest& request : aRequests) {
            if (request.Kind)
                fSearched->FindByKind(request.Words, request.Include);
            else
                fSearched->FindByName(request.Words, request.Include);
        }
    }

    // Compares every mark, and the result in name order and in date order, with the plain evaluation.
    void Expect(const TKyFile* aFocus, bool aSubFolders, const std::vector<TRequest>& aRequests)
    {
        Run(aFocus, aSubFolders, aRequests);
        TPlainSearch plain(*fSearched);
        std::vector<const TKyFile*> byName;
        std::vector<const TKyFile*> byDate;
        for (const TKyFile* file : fSearched->SortedByNameFiles().Items()) {
            if (plain.Marked(file, aFocus, aSubFolders, aRequests))
                byName.push_back(file);
        }
        for (auto it = fSearched->Items().rbegin(); it != fSearched->Items().rend(); ++it) {
            if (plain.Marked(*it, aFocus, aSubFolders, aRequests))
                byDate.push_back(*it);
        }
        std::size_t wrongMarks = 0;
        for (const TKyFile* file : fSearched->Items())
            wrongMarks += fSearched->Check(file) != plain.Marked(file, aFocus, aSubFolders, aRequests) ? 1 : 0;
        EXPECT_EQ(wrongMarks, 0u);

        // Results are collected by one thread or, from many entries on, by two: both ways here.
        const std::size_t splitFrom = TKySearchIndex::CollectSplitFrom;
        for (const std::size_t from : {splitFrom, std::size_t(0)}) {
            SCOPED_TRACE(from == 0 ? "two threads" : "one thread");
            const TSwitchGuard collectSplit(TKySearchIndex::CollectSplitFrom, from);
            TKyFileList result;
            fSearched->GetResultList(result, TKySortType::stName, true);
            EXPECT_EQ(std::vector<const TKyFile*>(result.Items().begin(), result.Items().end()), byName);
            fSearched->GetResultList(result, TKySortType::stName, false);
            EXPECT_EQ(std::vector<const TKyFile*>(result.Items().rbegin(), result.Items().rend()), byName);
            fSearched->GetResultList(result, TKySortType::stPath, true); // date order, oldest first
            EXPECT_EQ(std::vector<const TKyFile*>(result.Items().begin(), result.Items().end()), byDate);
            // A list that reports each entry added gets them one by one, the same ones.
            TKyFileList reported;
            std::size_t adds = 0;
            reported.OnAdd = [&](TKyFileList&) {
                ++adds;
            };
            fSearched->GetResultList(reported, TKySortType::stName, true);
            EXPECT_EQ(std::vector<const TKyFile*>(reported.Items().begin(), reported.Items().end()), byName);
            EXPECT_EQ(adds, byName.size());
        }
    }

    TKyFile* Folder(std::mt19937& aRandom)
    {
        for (;;) {
            TKyFile* file = fSearched->GetFile(static_cast<int>(aRandom() % fSearched->Items().size()));
            if (file->IsFolder())
                return file;
        }
    }

    TFakeFileSystem fFileSystem;
    TVexaBase fBase{fFileSystem};
    TVexaBase* fSearched = &fBase; // the catalogue Run and Expect search
};

TEST_F(SearchIndexTest, StepsAgreeWithThePlainRulesOnEveryEntry)
{
    std::mt19937 random(11);
    const TKyFile* root = fBase.RootFiles().GetFile(1);
    struct Case {
        const char* Trace;
        std::vector<TRequest> Requests;
    };
    const std::vector<Case> cases = {
        {"one common unit", {{false, true, {u"a"}}}},
        {"folded spellings", {{false, true, {u"ＡＢ"}}}},
        {"a kanji pair", {{false, true, {u"報告"}}}},
        {"three words", {{false, true, {u"a", u"x", u"1"}}}},
        {"no such word", {{false, true, {u"zzz"}}}},
        {"empty word", {{false, true, {u"a", u""}}}},
        {"excluded pair", {{false, false, {u"a", u"b"}}}},
        {"word then exclusion", {{false, true, {u"ab"}}, {false, false, {u"x"}}}},
        {"long word", {{false, true, {u"abcabcabcabcabcabcabcabcabcabcabcabcabcabc"}}}},
        {"letters of two and four bytes", {{false, true, {u"é\U00010080"}}}},
        // Units match units: a word may begin or end inside a pair of surrogates.
        {"second half of a pair", {{false, true, {u"\xDC80"}}}},
        {"first half of a pair", {{false, true, {u"\xD83D"}}}},
        {"halves across two pairs", {{false, true, {u"\xDE00\xD83D"}}}},
        {"undecodable byte excluded",
         {{false,
           false,
           {u"\xDC80"
            u"a"}}}},
        {"kinds", {{true, true, {u".a", u"\\folder"}}}},
        {"files only", {{true, false, {u"\\folder"}}}},
        {"kinds then name", {{true, true, {u"."}}, {false, true, {u"1"}}}},
        {"no words", {{false, true, {}}, {true, false, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Trace);
        Expect(nullptr, false, c.Requests);
        Expect(root, true, c.Requests);
        const TKyFile* folder = Folder(random);
        Expect(folder, true, c.Requests);
        Expect(folder, false, c.Requests);
    }
    // Random words: pieces of real keys, and short random texts.
    for (int i = 0; i < 40; ++i) {
        const TKyFile* file = fBase.GetFile(static_cast<int>(random() % fBase.Items().size()));
        const std::u16string_view key = file->Name();
        const std::size_t from = random() % key.size();
        std::vector<TRequest> requests{
            {false, random() % 4 != 0, {std::u16string(key.substr(from, 1 + random() % 4))}}};
        if (i % 3 == 0)
            requests.push_back({false, i % 2 == 0, {RandomText(random, 1, 2)}});
        SCOPED_TRACE(i);
        Expect(i % 5 == 0 ? Folder(random) : nullptr, true, requests);
    }
}

// A large scan sorts its orders while its index is built: every neighbouring pair as the comparators want it.
// The dates repeat often, so ties stand in name order.
TEST_F(SearchIndexTest, AScanOrdersItsEntriesAsTheComparatorsDo)
{
    const TKyFileVector& byDate = fBase.Items();
    const TKyFileVector& byName = fBase.SortedByNameFiles().Items();
    ASSERT_EQ(byDate.size(), byName.size());
    const TDateTime now = NowDateTime();
    std::size_t wrongPairs = 0;
    std::size_t ties = 0;
    for (std::size_t i = 1; i < byDate.size(); ++i) {
        wrongPairs += SortByDateR(byDate[i - 1], byDate[i], now) > 0 ? 1 : 0;
        ties += byDate[i - 1]->LastWriteTime() == byDate[i]->LastWriteTime() ? 1 : 0;
        wrongPairs += SortByName(byName[i - 1], byName[i]) > 0 ? 1 : 0;
    }
    EXPECT_EQ(wrongPairs, 0u);
    EXPECT_GT(ties, byDate.size() / 2);
    for (std::size_t i = 0; i < byName.size(); ++i)
        ASSERT_EQ(byName[i]->NameRank(), i);
}

// A loaded catalogue gets its index while its name order is sorted, and its entries lie in file order.
TEST_F(SearchIndexTest, ALoadedCatalogueIsSearchedAsTheScannedOne)
{
    TKyWriteStream out;
    fBase.SaveToStream(out);
    TVexaBase loaded(fFileSystem);
    TKyReadStream in(out.Bytes());
    std::u16string error;
    ASSERT_EQ(loaded.LoadFromStream(in, error), TKyLoadStatus::Loaded) << TextToUtf8(error);
    fSearched = &loaded;
    std::mt19937 random(3);
    const std::vector<std::vector<TRequest>> queries = {
        {{false, true, {u"a"}}},
        {{false, true, {u"報告"}}},
        {{false, false, {u"a", u"b"}}},
        {{true, true, {u".a", u"\\folder"}}},
    };
    for (std::size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(i);
        Expect(nullptr, false, queries[i]);
        Expect(loaded.RootFiles().GetFile(0), true, queries[i]);
        const TKyFile* folder = Folder(random);
        Expect(folder, true, queries[i]);
        Expect(folder, false, queries[i]);
    }
    // The ends of keys: a key cut short or run into the next one while the index is made shows here.
    for (int i = 0; i < 24; ++i) {
        const std::u16string_view key = loaded.GetFile(static_cast<int>(random() % loaded.Items().size()))->Name();
        const std::u16string end(key.substr(key.size() - std::min<std::size_t>(key.size(), 2)));
        SCOPED_TRACE(TextToUtf8(end));
        Expect(nullptr, false, {{false, true, {end}}});
    }
}

TEST_F(SearchIndexTest, RenamedEntriesAreFoundByTheirNewNamesOnly)
{
    std::mt19937 random(5);
    std::vector<std::u16string> oldKeys;
    std::vector<std::u16string> newNames;
    for (int i = 0; i < 60; ++i) {
        TKyFile* file = fBase.GetFile(static_cast<int>(random() % fBase.Items().size()));
        oldKeys.emplace_back(file->Name());
        // New names of another shape: other units, and files change their extension.
        std::u16string name = u"ren" + RandomText(random, 1, 6) + u"_" + DecodeFileName(std::to_string(i));
        if (!file->IsFolder())
            name += i % 2 ? u".zq" : u".Ab";
        newNames.push_back(name);
        file->SetDataName(name);
        fBase.SetFileNameAndExtItem(file);
    }
    const TKyFile* folder = fBase.RootFiles().GetFile(0);
    const std::vector<std::vector<TRequest>> queries = {
        {{false, true, {u"ren"}}},
        {{false, true, {oldKeys[0]}}},
        {{false, true, {newNames[1].substr(0, 5)}}},
        {{false, false, {u"ren"}}},
        {{false, true, {u"a"}}, {false, false, {u"ren"}}},
        {{true, true, {u".zq"}}},
        {{true, true, {u".ab"}}},
    };
    for (std::size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(i);
        Expect(nullptr, false, queries[i]);
        Expect(folder, true, queries[i]);
        // Few marks: each entry is looked at by itself.
        Expect(nullptr, false, {{false, true, {u"ren"}}, queries[i].front()});
    }
}

TEST_F(SearchIndexTest, NewKeysAreSearchedAfterTheConditionsChange)
{
    Run(nullptr, false, {{false, true, {u"ａ"}}});
    const TKyFile* folded = nullptr;
    for (const TKyFile* file : fBase.Items()) {
        if (fBase.Check(file) && file->DataName().find(u'A') != std::u16string_view::npos) {
            folded = file;
            break;
        }
    }
    ASSERT_NE(folded, nullptr);
    fBase.IgnoreBigSmall = false;
    fBase.IgnoreZenHan = false;
    fBase.SetFileNameAndExt();
    EXPECT_FALSE(fBase.Check(folded)) << "marks of the old keys are gone";
    Expect(nullptr, false, {{false, true, {u"A"}}});
    Expect(nullptr, false, {{false, true, {u"ａ"}}});
}

// Packed marks answer as the bytes do, with the summary or without, over runs that begin and end inside a word of
// 64 and catalogues whose size is no multiple of 64.
TEST(MarkBitsTest, PackedMarksAnswerAsTheirBytes)
{
    struct TCase {
        const char* Label;
        std::size_t Size;
        std::size_t First;
        std::size_t Last;
        std::size_t Every; // every so many places in the run are marked; 0: none
    };
    const TCase cases[] = {
        {"none", 5000, 0, 5000, 0},
        {"few, sparse", 100000, 0, 100000, 9973},
        {"many", 100000, 0, 100000, 3},
        {"run inside words", 70001, 130, 69950, 7},
        {"last place of a tail", 4097, 4096, 4097, 1},
        {"shorter than a word", 10, 2, 9, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        std::vector<std::uint8_t> bytes(c.Size, 0);
        std::size_t expected = 0;
        for (std::size_t place = c.First; c.Every != 0 && place < c.Last; place += c.Every) {
            bytes[place] = 1;
            ++expected;
        }
        const TKyMarkBits marks(bytes.data(), bytes.size(), c.First, c.Last);
        EXPECT_EQ(marks.Count(), expected);
        std::size_t wrong = 0;
        for (std::uint32_t place = 0; place < c.Size; ++place) {
            wrong += marks.Test(place) != (bytes[place] != 0) ? 1 : 0;
            wrong += marks.TestNearMarks(place) != (bytes[place] != 0) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
    }
    EXPECT_TRUE(TKyMarkBits(std::vector<std::uint8_t>(100000, 0).data(), 100000, 0, 100000).Sparse());
}

} // namespace
} // namespace vexa::testing
