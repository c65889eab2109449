// Dataset states, events, navigation, field values and data-source notifications.

#include "db_fixture.h"
#include "platform/core/abort.h"

namespace orvex::db::test {
namespace {

using Log = std::vector<std::string>;

// Gives the dataset handlers that append the event's own name to the log; the # in the macro turns
// the argument into that text. A handler already set is replaced, so a test that wants its own
// OnNewRecord sets it after this call.
void Hook(TDataSet& d, Log& log) {
#define ORVEX_HOOK(ev) d.ev = [&log](TDataSet*) { log.push_back(#ev); }
    ORVEX_HOOK(BeforeOpen);
    ORVEX_HOOK(AfterOpen);
    ORVEX_HOOK(BeforeClose);
    ORVEX_HOOK(AfterClose);
    ORVEX_HOOK(BeforeInsert);
    ORVEX_HOOK(AfterInsert);
    ORVEX_HOOK(OnNewRecord);
    ORVEX_HOOK(BeforeEdit);
    ORVEX_HOOK(AfterEdit);
    ORVEX_HOOK(BeforePost);
    ORVEX_HOOK(AfterPost);
    ORVEX_HOOK(BeforeCancel);
    ORVEX_HOOK(AfterCancel);
    ORVEX_HOOK(BeforeDelete);
    ORVEX_HOOK(AfterDelete);
    ORVEX_HOOK(BeforeScroll);
    ORVEX_HOOK(AfterScroll);
#undef ORVEX_HOOK
}

// A table of three rows and an update object for it, without the cache, so Post and Delete reach
// the server at once and RawValue can check them. The nulls are used too: row 3 has no valor,
// which BookmarksAndLocate searches for, and nome may be null, so a refusal of an empty name is
// the dataset's and not the server's.
class DataSet : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        Raw("create table item (id int primary key, nome varchar(30), valor numeric(12,2), "
            "obs text, foto bytea)");
        Raw("insert into item values (1, 'Um', 10.50, null, null), (2, 'Dois', 20, 'x', null), "
            "(3, 'Tres', null, null, null)");
        upd_ = std::make_unique<TUpdateSQL>();
        // The row is found by its old key alone, so an edit that changes the id still reaches it.
        upd_->SetModifySQL(
            "update item set id = :ID, nome = :NOME, valor = :VALOR, obs = :OBS, "
            "foto = :FOTO where id = :OLD_ID");
        upd_->SetInsertSQL("insert into item values (:ID, :NOME, :VALOR, :OBS, :FOTO)");
        upd_->SetDeleteSQL("delete from item where id = :OLD_ID");
    }
    // Without the update object there are no statements to write with, and the dataset is
    // read-only.
    std::unique_ptr<TQuery> Items(bool editable = true) {
        auto q = Query("select * from item order by id");
        if (editable) q->SetUpdateObject(upd_.get());
        return q;
    }
    std::unique_ptr<TUpdateSQL> upd_;
};

TEST_F(DataSet, OpenCloseAndTheirEvents) {
    auto q = Items();
    Log log;
    Hook(*q, log);
    EXPECT_EQ(q->State(), TDataSetState::dsInactive);
    q->Open();
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    // Opening lands on the first row, which counts as a scroll, but there is no record to leave
    // and so no BeforeScroll.
    EXPECT_EQ(log, (Log{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    log.clear();
    q->Open();  // already open: nothing
    EXPECT_TRUE(log.empty());
    q->Close();
    EXPECT_EQ(log, (Log{"BeforeClose", "AfterClose"}));
    EXPECT_FALSE(q->Active());
    // The field can still be reached after Close and reads as null; it does not raise.
    EXPECT_TRUE(q->FieldByName("NOME").Value().isNull());
}

TEST_F(DataSet, InsertPostEditDeleteRunTheirEventsInOrder) {
    auto q = Items();
    Log log;
    q->Open();
    // Hooked after Open so that the log starts empty.
    Hook(*q, log);
    q->OnNewRecord = [&log](TDataSet* d) {
        log.push_back("OnNewRecord");
        d->FieldByName("VALOR").SetAsFloat(1);
    };
    q->Append();
    EXPECT_EQ(q->State(), TDataSetState::dsInsert);
    // The new record exists before OnNewRecord runs, which lets the handler fill in defaults;
    // AfterInsert comes only once they are set.
    EXPECT_EQ(log,
              (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 1);
    q->FieldByName("ID").SetAsInteger(4);
    q->FieldByName("NOME").SetAsString("Quatro");
    log.clear();
    q->Post();
    EXPECT_EQ(log, (Log{"BeforePost", "AfterPost"}));
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    // The default 1 set in OnNewRecord was sent with the typed values; the numeric(12,2) column
    // gives it back as 1.00.
    EXPECT_EQ(RawValue("select nome || valor from item where id = 4"), "Quatro1.00");

    log.clear();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Quatro!");
    q->Cancel();
    EXPECT_EQ(log, (Log{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Quatro");

    log.clear();
    q->Delete();
    // The cursor moves to another record once the deleted one is gone, so the scroll events are
    // interleaved with those of the delete.
    EXPECT_EQ(log, (Log{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(RawValue("select count(*) from item"), "3");
    EXPECT_EQ(q->RecordCount(), 3);
}

TEST_F(DataSet, ABeforeEventThatRaisesStopsTheOperation) {
    auto q = Items();
    q->Open();
    q->BeforeInsert = [](TDataSet*) { orvex::Abort(); };
    // The handler runs before anything is created, so there is no record to take back: still
    // browse, still three.
    EXPECT_THROW(q->Append(), orvex::EAbort);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q->RecordCount(), 3);
    // Removed so that the Append below can get as far as Post.
    q->BeforeInsert = nullptr;

    q->BeforePost = [](TDataSet* d) {
        if (d->FieldByName("NOME").IsNull()) orvex::Abort();
    };
    q->Append();
    q->FieldByName("ID").SetAsInteger(9);
    // The record has an id but no name, so the handler aborts. The insert stays open for
    // correction and is given up only by the Cancel below.
    EXPECT_THROW(q->Post(), orvex::EAbort);
    EXPECT_EQ(q->State(), TDataSetState::dsInsert);  // still editable, nothing sent
    EXPECT_EQ(RawValue("select count(*) from item"), "3");
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 3);

    q->BeforeDelete = [](TDataSet*) { throw EDatabaseError("no"); };
    EXPECT_THROW(q->Delete(), EDatabaseError);
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(RawValue("select count(*) from item"), "3");

    q->BeforeEdit = [](TDataSet*) { orvex::Abort(); };
    EXPECT_THROW(q->Edit(), orvex::EAbort);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);

    q->OnNewRecord = [](TDataSet*) { throw EDatabaseError("sem sequência"); };
    // This handler runs after the record has been added. Its failure must take the record out
    // again, or an empty fourth one would stay behind.
    EXPECT_THROW(q->Insert(), EDatabaseError);
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(q->RecordCount(), 3);
}

TEST_F(DataSet, CancelRestoresAndInsertPositions) {
    auto q = Items();
    q->Open();
    q->Next();  // on "Dois"
    q->Insert();
    // The new record takes position 2 and pushes "Dois" to 3; Append below goes to the end
    // instead, 3 + 1 = 4.
    EXPECT_EQ(q->RecNo(), 2);  // before the current record
    EXPECT_EQ(q->RecordCount(), 4);
    q->FieldByName("NOME").SetAsString("novo");
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Dois");
    q->Append();
    EXPECT_EQ(q->RecNo(), 4);
    q->Cancel();
    // Cancel returns to the record that was current before Append, not to the last one, next to
    // which the new record stood.
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Dois");

    q->Edit();
    q->FieldByName("NOME").SetAsString("mudou");
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "mudou");
    q->Cancel();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Dois");
}

TEST_F(DataSet, LeavingEditModePostsChangesAndDropsAnUntouchedNewRecord) {
    auto q = Items();
    q->Open();
    // A value set here is a default, not something the user typed, so it does not make the new
    // record worth saving.
    q->OnNewRecord = [](TDataSet* d) { d->FieldByName("VALOR").SetAsFloat(5); };
    q->Append();
    q->First();  // nothing typed since OnNewRecord: dropped, not saved
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(RawValue("select count(*) from item"), "3");
    q->Edit();
    q->FieldByName("NOME").SetAsString("UM");
    // Moving away from a changed record posts it, and without the cache that writes to the server.
    q->Next();  // posts
    EXPECT_EQ(RawValue("select nome from item where id = 1"), "UM");
}

TEST_F(DataSet, OldValueAndModified) {
    auto q = Items();
    q->Open();
    // These references are used to the end of the test, across posts, cancels and a new record;
    // they follow the current record.
    TField& nome = q->FieldByName("NOME");
    TField& valor = q->FieldByName("VALOR");
    EXPECT_EQ(nome.OldValue().toString(), "Um");
    EXPECT_FALSE(nome.Modified());
    q->Edit();
    nome.SetAsString("Outro");
    EXPECT_TRUE(nome.Modified());
    EXPECT_FALSE(valor.Modified());
    EXPECT_EQ(nome.OldValue().toString(), "Um");
    nome.SetAsString("Um");  // changed back: the text is the old text again
    // The flag records that the field was assigned, not that its value differs. Code that needs a
    // real difference compares the texts, as the next line does.
    EXPECT_TRUE(nome.Modified());
    EXPECT_EQ(nome.AsString(), VarToStr(nome.OldValue()));
    // The server sent 10.50 and this is 10.5. Both must give the same text, or the comparison
    // would report a change where there is none.
    q->FieldByName("VALOR").SetAsFloat(10.5);  // the same number: the same text
    EXPECT_EQ(q->FieldByName("VALOR").AsString(), VarToStr(q->FieldByName("VALOR").OldValue()));
    q->Post();
    EXPECT_FALSE(nome.Modified());
    EXPECT_FALSE(q->Modified());

    q->Append();
    // A new record has no values on the server, so its old values are null.
    EXPECT_TRUE(nome.OldValue().isNull());
    EXPECT_FALSE(q->Modified());
    q->Cancel();

    q->Edit();
    valor.SetAsString("");  // empty text is null for a number
    EXPECT_TRUE(valor.IsNull());
    EXPECT_DOUBLE_EQ(valor.OldValue().toDouble(), 10.5);
    // The dot groups thousands and the comma marks the decimals: 1234.5.
    valor.SetAsString("1.234,5");
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 1234.5);
    q->Post();
    // The post was applied at once, so the old value moves from 10.5 to what the server now holds.
    EXPECT_DOUBLE_EQ(valor.OldValue().toDouble(), 1234.5);  // as last applied
}

TEST_F(DataSet, FieldAssignmentRules) {
    auto q = Items();
    q->Open();
    TField& nome = q->FieldByName("NOME");
    EXPECT_THROW(nome.SetAsString("x"), EDatabaseError);  // browse state
    int changes = 0;
    nome.OnChange = [&](TField*) { ++changes; };
    // The handler already reads the new value through the field, before it is final. Raising puts
    // the previous value back and keeps OnChange from running.
    nome.OnValidate = [](TField* f) {
        if (f->AsString().size() > 5) throw EDatabaseError("Nome muito longo");
    };
    q->Edit();
    nome.SetAsString("Curto");
    EXPECT_EQ(changes, 1);
    // Longer than the five characters allowed, while "Curto" has exactly five and passed.
    EXPECT_THROW(nome.SetAsString("Comprido demais"), EDatabaseError);
    EXPECT_EQ(nome.AsString(), "Curto");  // refused value not kept
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(q->FieldByName("ID").SetAsString("abc"), EDatabaseError);
    q->FieldByName("ID").SetReadOnly(true);
    EXPECT_THROW(q->FieldByName("ID").SetAsInteger(5), EDatabaseError);
    q->Cancel();

    q->FieldByName("NOME").SetRequired(true);
    q->Append();
    // The setting belongs to the field and outlives the Cancel, so it is lifted before the id can
    // be filled in.
    q->FieldByName("ID").SetReadOnly(false);
    q->FieldByName("ID").SetAsInteger(8);
    try {
        // The column accepts null, so this error comes from the required check, before anything is
        // sent.
        q->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NOME' must have a value");
    }
    q->Cancel();
}

TEST_F(DataSet, ReadOnlyWithoutUpdateObject) {
    auto q = Items(false);
    q->Open();
    try {
        q->Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot modify a read-only dataset");
    }
    EXPECT_THROW(q->Append(), EDatabaseError);
    EXPECT_THROW(q->Delete(), EDatabaseError);
}

TEST_F(DataSet, EditOfAnEmptyDatasetInserts) {
    auto q = Query("select * from item where id < 0");
    q->SetUpdateObject(upd_.get());
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Bof() && q->Eof());
    EXPECT_EQ(q->RecNo(), 0);
    // There is no record to edit, so the dataset starts a new one. Delete has no such way out and
    // raises.
    q->Edit();
    EXPECT_EQ(q->State(), TDataSetState::dsInsert);
    q->Cancel();
    EXPECT_THROW(q->Delete(), EDatabaseError);
}

TEST_F(DataSet, Navigation) {
    auto q = Items(false);
    q->Open();
    EXPECT_EQ(q->RecNo(), 1);
    q->Next();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
    EXPECT_FALSE(q->Bof());
    q->Next();
    // The cursor is on the last record, yet Eof is still false: arriving there with Next does not
    // set it, only trying to go further does.
    EXPECT_FALSE(q->Eof());
    q->Next();  // past the last: stays, Eof
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
    q->Prior();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->RecNo(), 2);
    // MoveBy returns the steps really made. From record 2 only one step back is possible, so -5
    // gives -1 and sets Bof; from record 1, 5 gives 2.
    EXPECT_EQ(q->MoveBy(-5), -1);
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->MoveBy(5), 2);
    EXPECT_TRUE(q->Eof());
    q->First();
    EXPECT_TRUE(q->Bof());
    q->Last();
    // Last sets Eof at once, unlike reaching the same record with Next.
    EXPECT_TRUE(q->Eof());
    q->SetRecNo(2);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Dois");

    // The usual loop visits each record once.
    std::vector<qint64> ids;
    // This works because Eof turns true only after a Next beyond record 3; otherwise the last
    // record would be skipped.
    for (q->First(); !q->Eof(); q->Next()) ids.push_back(q->FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3}));
}

TEST_F(DataSet, BookmarksAndLocate) {
    auto q = Items();
    q->Open();
    q->Next();
    const auto mark = q->GetBookmark();
    q->Last();
    EXPECT_TRUE(q->BookmarkValid(mark));
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "Dois");
    q->Delete();
    // The mark belongs to the record, not to position 2: "Tres" stands there now, but the mark
    // does not pass on to it.
    EXPECT_FALSE(q->BookmarkValid(mark));
    EXPECT_THROW(q->GotoBookmark(mark), EDatabaseError);

    EXPECT_TRUE(q->Locate("NOME", "tres", int(TLocateOption::loCaseInsensitive)));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
    // Without the option the case must match. A failed search leaves the cursor where it was.
    EXPECT_FALSE(q->Locate("NOME", "tres"));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);  // not moved
    // "U" matches the beginning of "Um". The field's name is found in either case, whatever the
    // options.
    EXPECT_TRUE(q->Locate("nome", "U", int(TLocateOption::loPartialKey)));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
    // A text is accepted for a numeric field and compared as a number: the server's value is
    // 10.50.
    EXPECT_TRUE(q->Locate("VALOR", "10.5"));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
    // A null value finds the record whose field is null, here "Tres".
    EXPECT_TRUE(q->Locate("VALOR", QVariant()));
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);
    EXPECT_TRUE(q->Locate(QStringList{"ID", "NOME"}, QVariantList{1, "Um"}));
    // The same search with the names in one text, separated by semicolons, and the values in a
    // list of the same order.
    EXPECT_TRUE(q->Locate("ID;NOME", QVariant(QVariantList{3, "Tres"})));
    EXPECT_EQ(q->RecNo(), 2);
    // Both values exist, but in different records; the fields must match together.
    EXPECT_FALSE(q->Locate(QStringList{"ID", "NOME"}, QVariantList{1, "Tres"}));
}

TEST_F(DataSet, RefreshKeepsThePositionAndFields) {
    auto q = Items();
    q->Open();
    // Kept as a pointer across Refresh, Close and Open. The fields must not be created anew, or
    // this pointer would dangle and the label would be lost.
    TField* nome = &q->FieldByName("NOME");
    nome->SetDisplayLabel("Nome");
    q->Last();
    Raw("update item set nome = 'TRES' where id = 3");
    q->Refresh();
    // The query runs again, yet the cursor stays on the third record instead of going back to the
    // first.
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_EQ(nome->AsString(), "TRES");
    EXPECT_EQ(&q->FieldByName("NOME"), nome);
    // Reopening keeps the fields and their settings too.
    q->Close();
    q->Open();
    EXPECT_EQ(&q->FieldByName("NOME"), nome);
    EXPECT_EQ(nome->DisplayLabel(), "Nome");
}

TEST_F(DataSet, DataSourceNotifications) {
    auto q = Items();
    TDataSource ds;
    ds.SetDataSet(q.get());
    int states = 0, data = 0, records = 0, scrolls = 0;
    TField* lastField = nullptr;
    QObject::connect(&ds, &TDataSource::stateChanged, [&] { ++states; });
    QObject::connect(&ds, &TDataSource::dataChanged, [&] { ++data; });
    QObject::connect(&ds, &TDataSource::recordChanged, [&](TField* f) {
        ++records;
        lastField = f;
    });
    QObject::connect(&ds, &TDataSource::scrolled, [&] { ++scrolls; });
    int onData = 0;
    ds.OnDataChange = [&](TDataSource*, TField*) { ++onData; };

    q->Open();
    EXPECT_EQ(states, 1);
    // Only a minimum is asked: how many notices an Open gives is not fixed here, while the state
    // changes are counted exactly.
    EXPECT_GE(data, 1);
    q->Next();
    EXPECT_EQ(scrolls, 1);
    // AutoEdit is on by default, so the source may put the dataset in edit; once it is off, the
    // same call below does nothing.
    ds.Edit();  // AutoEdit
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    EXPECT_EQ(states, 2);
    q->FieldByName("NOME").SetAsString("x");
    // The notice carries the field that was assigned.
    EXPECT_EQ(lastField, &q->FieldByName("NOME"));
    q->Cancel();
    EXPECT_EQ(states, 3);
    EXPECT_GT(onData, 0);

    ds.SetAutoEdit(false);
    ds.Edit();
    EXPECT_EQ(q->State(), TDataSetState::dsBrowse);

    // Suppressed while disabled, one notice when enabled again.
    const int before = data + scrolls + records;
    q->DisableControls();
    // The calls are counted: after two of these, the first EnableControls changes nothing and only
    // the second lifts the suppression.
    q->DisableControls();
    // A whole pass over the records, ending at Eof, so there are several moves that must stay
    // silent.
    for (q->First(); !q->Eof(); q->Next()) {
    }
    q->EnableControls();
    EXPECT_TRUE(q->ControlsDisabled());
    EXPECT_EQ(data + scrolls + records, before);
    q->EnableControls();
    // The moves are made up for by a single notice. The sum of the three counters is compared, so
    // its kind does not matter.
    EXPECT_EQ(data + scrolls + records, before + 1);

    // The source holds a plain pointer to the dataset, so it must be cleared when the dataset is
    // destroyed.
    q.reset();  // the source lets go of a destroyed dataset
    EXPECT_EQ(ds.DataSet(), nullptr);
}

TEST_F(DataSet, BlobAndMemoFields) {
    auto q = Items();
    q->Open();
    q->Edit();
    // The length is given because the third byte is zero and would end a C string after "BM". The
    // blob must come back with all five bytes.
    QByteArray bmp("BM\x00\x01\x02", 5);
    q->FieldByName("FOTO").SetAsBlob(bmp);
    q->FieldByName("OBS").SetAsString("linha 1\nlinha 2");
    EXPECT_TRUE(q->FieldByName("FOTO").Modified());
    q->Post();
    // A second query reads the row from the server; the first one would only show what it has in
    // memory.
    auto r = Query("select foto, obs from item where id = 1");
    r->Open();
    EXPECT_EQ(r->FieldByName("FOTO").AsBlob(), bmp);
    EXPECT_EQ(r->FieldByName("OBS").AsString(), "linha 1\nlinha 2");
}

}  // namespace
}  // namespace orvex::db::test
