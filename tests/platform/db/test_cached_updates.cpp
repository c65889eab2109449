// Cached updates with an update object, and update objects applying at once.

#include "db_fixture.h"

namespace orvex::db::test {
namespace {

// Edits records through a cached query and compares what the dataset reports with what the server
// holds. SetUp opens the query with an update object that carries the three statements; the tests
// then change records and call ApplyUpdates, CommitUpdates or CancelUpdates. ApplyUpdates sends
// the changes but leaves them pending, and CommitUpdates after it clears them. Table reads the
// rows back on the connection the database itself is bound to, so it also sees work that is not
// yet committed.
class Cached : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip raised in the base SetUp returns only from that function; without this check the
        // statements below would still run.
        if (IsSkipped()) return;
        Raw("create table item (id int primary key, nome varchar(30) not null, valor "
            "numeric(12,2))");
        Raw("insert into item values (1, 'Um', 10), (2, 'Dois', 20), (3, 'Tres', 30)");
        upd_ = std::make_unique<TUpdateSQL>();
        // The where clause compares the old name as well as the old key, so a row renamed by
        // someone else matches nothing. AChangeThatMissesItsRowFails depends on this; valor is not
        // compared.
        upd_->SetModifySQL(
            "update item set id = :ID, nome = :NOME, valor = :VALOR\n"
            "where id = :OLD_ID and nome = :OLD_NOME");
        upd_->SetInsertSQL("insert into item (id, nome, valor) values (:ID, :NOME, :VALOR)");
        upd_->SetDeleteSQL("delete from item where id = :OLD_ID");
        q_ = Query("select * from item order by id");
        q_->SetCachedUpdates(true);
        q_->SetUpdateObject(upd_.get());
        q_->Open();
    }
    // Gives the rows as "1:Um,2:Dois,3:Tres", ordered by the numeric id, so 10 comes after 3. The
    // text belongs to the result and is copied before PQclear frees it.
    std::string Table() {
        std::string out;
        PGresult* r =
            PQexec(conn_, "select string_agg(id || ':' || nome, ',' order by id) from item");
        out = PQgetvalue(r, 0, 0);
        PQclear(r);
        return out;
    }
    // Leaves the cursor on the edited record, in browse state. A failed ASSERT here returns from
    // this helper only, and the calling test goes on.
    void Set(int id, const char* nome) {
        ASSERT_TRUE(q_->Locate("ID", id));
        q_->Edit();
        q_->FieldByName("NOME").SetAsString(nome);
        q_->Post();
    }
    // Declared before q_ so that it is destroyed after it: the query was given a raw pointer to
    // this object.
    std::unique_ptr<TUpdateSQL> upd_;
    std::unique_ptr<TQuery> q_;
};

TEST_F(Cached, ChangesStayInTheCacheUntilApplied) {
    Set(1, "UM");
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(4);
    q_->FieldByName("NOME").SetAsString("Quatro");
    q_->Post();
    // Post leaves the cursor on the new record, so this is the status of record 4.
    EXPECT_EQ(q_->UpdateStatus(), TUpdateStatus::usInserted);
    ASSERT_TRUE(q_->Locate("ID", 2));
    q_->Delete();
    // Three rows, one appended and one deleted: 3 + 1 - 1.
    EXPECT_EQ(q_->RecordCount(), 3);  // the deleted record is hidden
    EXPECT_TRUE(q_->UpdatesPending());
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Tres");

    db_->StartTransaction();
    q_->ApplyUpdates();
    EXPECT_TRUE(q_->UpdatesPending());  // until CommitUpdates
    db_->Commit();
    q_->CommitUpdates();
    EXPECT_FALSE(q_->UpdatesPending());
    EXPECT_EQ(Table(), "1:UM,3:Tres,4:Quatro");
    ASSERT_TRUE(q_->Locate("ID", 1));
    // CommitUpdates makes the applied values the new old values, so a later edit would look for
    // "UM" on the server, not "Um".
    EXPECT_EQ(q_->FieldByName("NOME").OldValue().toString(), "UM");
    EXPECT_EQ(q_->UpdateStatus(), TUpdateStatus::usUnmodified);
}

// Two posts on one record must end as one update whose where clause holds 1 and "Um". If the old
// values moved on at the first Post, OLD_ID would be 10 and no row would match.
TEST_F(Cached, OldValuesAreTheServersAcrossSeveralEdits) {
    ASSERT_TRUE(q_->Locate("ID", 1));
    q_->Edit();
    q_->FieldByName("ID").SetAsInteger(10);  // the key itself changes
    q_->Post();
    q_->Edit();
    q_->FieldByName("NOME").SetAsString("Dez");
    q_->Post();
    EXPECT_EQ(q_->FieldByName("ID").OldValue().toLongLong(), 1);
    EXPECT_EQ(q_->FieldByName("NOME").OldValue().toString(), "Um");
    EXPECT_EQ(q_->UpdateStatus(), TUpdateStatus::usModified);
    q_->ApplyUpdates();
    q_->CommitUpdates();
    EXPECT_EQ(Table(), "2:Dois,3:Tres,10:Dez");
}

TEST_F(Cached, AppliedInTheOrderTheChangesWereMade) {
    // Delete 3, then insert a new 3: the delete must reach the server first.
    ASSERT_TRUE(q_->Locate("ID", 3));
    // Sending by kind, with inserts first, would break here: row 3 would still be there and its
    // key would clash.
    q_->Delete();
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(3);
    q_->FieldByName("NOME").SetAsString("Novo tres");
    q_->Post();
    q_->ApplyUpdates();
    q_->CommitUpdates();
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Novo tres");
}

TEST_F(Cached, AFailedApplyLeavesTheCacheAndARetryAppliesEverything) {
    Set(1, "UM");
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(2);  // duplicate key
    q_->FieldByName("NOME").SetAsString("Outro dois");
    q_->Post();
    db_->StartTransaction();
    try {
        // The update of row 1 goes through before the insert of key 2 is refused; 23505 is
        // PostgreSQL's unique violation.
        q_->ApplyUpdates();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "23505");
    }
    db_->Rollback();
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Tres");
    EXPECT_TRUE(q_->UpdatesPending());
    EXPECT_EQ(q_->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(q_->UpdateStatus(), TUpdateStatus::usInserted);
    // The cursor is still on the refused record. Editing it keeps it an insert, now with key 5,
    // and the retry must also send the update of row 1 again, since the rollback undid it.
    q_->Edit();
    q_->FieldByName("ID").SetAsInteger(5);
    q_->Post();
    db_->StartTransaction();
    q_->ApplyUpdates();
    db_->Commit();
    q_->CommitUpdates();
    EXPECT_EQ(Table(), "1:UM,2:Dois,3:Tres,5:Outro dois");
}

TEST_F(Cached, AFailedApplyLeavesNothingHalfAppliedInTheTransaction) {
    Set(1, "UM");  // applied first, then the insert fails
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(3);
    q_->FieldByName("NOME").SetAsString("Outro tres");
    q_->Post();
    db_->StartTransaction();
    db_->Execute("insert into item values (9, 'Nove', 9)");
    // The update of row 1 had already succeeded when the insert failed. It is undone together with
    // the insert, while row 9, written earlier in the same transaction, survives: the effect of a
    // savepoint around the whole apply.
    EXPECT_THROW(q_->ApplyUpdates(), EDBEngineError);
    EXPECT_TRUE(db_->InTransaction());
    db_->Commit();  // the transaction's own work stays; the apply's is gone
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Tres,9:Nove");
    EXPECT_TRUE(q_->UpdatesPending());
}

TEST_F(Cached, CancelUpdatesPutsEverythingBack) {
    Set(1, "UM");
    ASSERT_TRUE(q_->Locate("ID", 2));
    q_->Delete();
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(4);
    q_->FieldByName("NOME").SetAsString("Quatro");
    q_->Post();
    // One change of each kind is pending here: the edit is reverted, the deleted record comes back
    // in its place and the appended one goes.
    q_->CancelUpdates();
    EXPECT_FALSE(q_->UpdatesPending());
    ASSERT_EQ(q_->RecordCount(), 3);
    std::vector<std::string> names;
    for (q_->First(); !q_->Eof(); q_->Next())
        names.push_back(q_->FieldByName("NOME").AsString().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Um", "Dois", "Tres"}));
    q_->ApplyUpdates();  // nothing left to send
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Tres");
}

TEST_F(Cached, AnInsertedThenDeletedRecordSendsNothing) {
    q_->Append();
    q_->FieldByName("ID").SetAsInteger(1);  // would clash if it were sent
    q_->FieldByName("NOME").SetAsString("x");
    q_->Post();
    // The insert and its delete cancel out. Key 1 exists on the server, so an insert sent by
    // mistake would raise an error instead of passing unseen.
    q_->Delete();
    EXPECT_FALSE(q_->UpdatesPending());
    q_->ApplyUpdates();
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:Tres");
}

TEST_F(Cached, AChangeThatMissesItsRowFails) {
    Set(1, "UM");
    // After this the where clause looks for "Um" and matches no row. For the server that is a
    // success with zero rows, so the error can only come from checking the number of rows changed.
    Raw("update item set nome = 'changed elsewhere' where id = 1");
    try {
        q_->ApplyUpdates();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Update failed");
    }
    EXPECT_TRUE(q_->UpdatesPending());
}

TEST_F(Cached, PendingEditIsPostedByApply) {
    ASSERT_TRUE(q_->Locate("ID", 3));
    q_->Edit();
    q_->FieldByName("NOME").SetAsString("TRES");
    // Called while the record is still in edit; the typed value must be posted first or it would
    // be left out of the apply.
    q_->ApplyUpdates();
    EXPECT_EQ(q_->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Table(), "1:Um,2:Dois,3:TRES");
}

TEST_F(Cached, ModeChangesOnlyWhileClosed) {
    EXPECT_THROW(q_->SetCachedUpdates(false), EDatabaseError);
    q_->Refresh();  // nothing pending: allowed
    Set(1, "UM");
    // Unlike the refresh above, this one has a pending change to lose. It is refused and the
    // edited value stays.
    EXPECT_THROW(q_->Refresh(), EDatabaseError);  // would throw the change away
    EXPECT_EQ(q_->FieldByName("NOME").AsString(), "UM");
}

TEST_F(Cached, WithoutCacheEachPostAndDeleteIsAppliedAtOnce) {
    // A second query without the cache, sharing upd_ with q_.
    auto q = Query("select * from item order by id");
    q->SetUpdateObject(upd_.get());
    q->Open();
    q->Edit();
    q->FieldByName("NOME").SetAsString("UM");
    q->Post();
    EXPECT_EQ(Table(), "1:UM,2:Dois,3:Tres");
    EXPECT_FALSE(q->UpdatesPending());

    // A refused post keeps the record in edit with what the user typed.
    q->Edit();
    // Key 2 belongs to "Dois", so the server refuses the update.
    q->FieldByName("ID").SetAsInteger(2);
    EXPECT_THROW(q->Post(), EDBEngineError);
    EXPECT_EQ(q->State(), TDataSetState::dsEdit);
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 2);
    q->Cancel();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);

    q->Append();
    q->FieldByName("ID").SetAsInteger(7);
    q->FieldByName("NOME").SetAsString("Sete");
    q->Post();
    EXPECT_EQ(Table(), "1:UM,2:Dois,3:Tres,7:Sete");
    q->Delete();
    EXPECT_EQ(Table(), "1:UM,2:Dois,3:Tres");

    // Apply of the current record, by hand.
    q->First();
    q->Edit();
    q->FieldByName("NOME").SetAsString("Primeiro");
    // Two queries share this update object, so the dataset whose record fills the parameters is
    // named before Apply.
    upd_->SetDataSet(q.get());
    // Runs without a Post: NOME takes the value being edited, "Primeiro", while OLD_NOME is "UM",
    // the value last applied. The Cancel below ends the edit and leaves the row changed.
    upd_->Apply(TUpdateKind::ukModify);
    EXPECT_EQ(Table(), "1:Primeiro,2:Dois,3:Tres");
    q->Cancel();
}

TEST_F(Cached, UpdateObjectErrors) {
    auto u = std::make_unique<TUpdateSQL>();
    // No field is called NADA. Nothing complains when the text is set, nor on Open or Post; the
    // name is looked up when the statement is applied.
    u->SetModifySQL("update item set nome = :NADA where id = :OLD_ID");
    auto q = Query("select * from item order by id");
    q->SetCachedUpdates(true);
    q->SetUpdateObject(u.get());
    q->Open();
    q->Edit();
    q->FieldByName("NOME").SetAsString("x");
    q->Post();
    try {
        q->ApplyUpdates();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'NADA' not found");
    }
    // Drops the change that cannot be sent; otherwise the next apply would stop at it again and
    // never reach the missing insert statement.
    q->CancelUpdates();
    q->Append();
    q->FieldByName("ID").SetAsInteger(9);
    q->FieldByName("NOME").SetAsString("y");
    q->Post();
    try {
        q->ApplyUpdates();  // no insert statement
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "No SQL statement available");
    }
}

}  // namespace
}  // namespace orvex::db::test
