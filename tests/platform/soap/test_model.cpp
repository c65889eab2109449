// Contract objects: specified flags, ownership and the order of destruction.

#include <gtest/gtest.h>

#include <vector>

#include "soapfixture/fixture/UnitA.h"

namespace {

using namespace soapfixture;

// What the slot probe below looks at while an owner destroys its array.
struct Probe {
    // The three pointers are static because the observer lambda that reads them has no captures.
    // The destruction test points them at its own locals before it destroys the owner, so they
    // have a meaning just for that test.
    static inline const Base* Owner = nullptr;
    static inline std::vector<const soap::TRemotable*>* Items = nullptr;
    static inline std::vector<bool>* Result = nullptr;
};

// Records every contract object destroyed while alive.
struct DestroyLog {
    // Current is set before the observer is installed, so a callback finds a log to write to.
    // There is one static Current, so logs must not overlap: a second one would take it over and
    // clear it on ending.
    DestroyLog() {
        Current = this;
        soap::TRemotable::SetDestroyObserver([](const soap::TRemotable* o) {
            if (Current) Current->Seen.push_back(o);
        });
    }
    ~DestroyLog() {
        soap::TRemotable::SetDestroyObserver(nullptr);
        Current = nullptr;
    }
    static inline DestroyLog* Current = nullptr;
    // Addresses in the order of destruction. They are for comparing, not for dereferencing, since
    // the objects behind them are gone by the time a test looks.
    std::vector<const soap::TRemotable*> Seen;
};

TEST(ContractObject, StartsEmptyWithEveryFlagClear) {
    Derivado d;
    EXPECT_EQ(d.Codigo(), 0);
    EXPECT_FALSE(d.Itens().has_value());  // no array until one is assigned
    EXPECT_TRUE(d.Observacao().isNull());
    EXPECT_EQ(d.Cliente(), nullptr);
    EXPECT_FALSE(d.Ativo());
    EXPECT_FALSE(d.Extra().isValid());
    EXPECT_FALSE(d.Codigo_Specified() || d.Itens_Specified() || d.Observacao_Specified() ||
                 d.Ativo_Specified() || d.Cliente_Specified() || d.Extra_Specified() ||
                 d.Id_Specified() || d.Prioridade_Specified() || d.Valor_Specified() ||
                 d.Volumes_Specified());
}

// A flag records that a setter ran, not that the value changed: 0, false, a null string and a null
// pointer equal the starting values and still count as assigned.
TEST(ContractObject, AnyAssignmentSetsTheFlagForGood) {
    Derivado d;
    d.SetCodigo(0);
    d.SetAtivo(false);
    d.SetObservacao(QString());
    d.SetCliente(nullptr);
    EXPECT_TRUE(d.Codigo_Specified());
    EXPECT_TRUE(d.Ativo_Specified());
    EXPECT_TRUE(d.Observacao_Specified());
    EXPECT_TRUE(d.Cliente_Specified());
    d.SetCodigo(5);
    d.SetCodigo(5);
    EXPECT_TRUE(d.Codigo_Specified());
    EXPECT_EQ(d.Codigo(), 5);
    EXPECT_FALSE(d.Valor_Specified());  // others untouched
}

TEST(ContractObject, ReplacingAnObjectHandsThePreviousOneBack) {
    // Declared first and so destroyed last: whatever the test still owns at the end of the scope
    // goes while the log is alive.
    DestroyLog log;
    Derivado d;
    auto first = std::make_unique<Pessoa>();
    Pessoa* firstRaw = first.get();
    EXPECT_EQ(d.SetCliente(std::move(first)), nullptr);
    auto second = std::make_unique<Pessoa>();
    Pessoa* secondRaw = second.get();
    std::unique_ptr<Pessoa> previous = d.SetCliente(std::move(second));
    EXPECT_EQ(previous.get(), firstRaw);  // alive and the caller's
    EXPECT_EQ(d.Cliente(), secondRaw);
    EXPECT_TRUE(log.Seen.empty());

    ArrayOfItem items;
    items.push_back(std::make_unique<Item>());
    const Item* kept = items.front().get();
    d.SetItens(std::move(items));
    std::optional<ArrayOfItem> old = d.SetItens(ArrayOfItem{});
    ASSERT_TRUE(old.has_value());
    ASSERT_EQ(old->size(), 1u);
    EXPECT_EQ(old->front().get(), kept);
    ASSERT_TRUE(d.Itens().has_value());  // assigned empty, not nil
    EXPECT_TRUE(d.Itens()->empty());
    EXPECT_TRUE(d.SetItens(std::nullopt).has_value());
    EXPECT_FALSE(d.Itens().has_value());
    // old still holds the Item here, so an entry in the log would mean that a setter had destroyed
    // something instead of handing it back.
    EXPECT_TRUE(log.Seen.empty());
}

TEST(ContractObject, DestroysArraysOfObjectsFirstThenSingleObjectsLevelByLevel) {
    DestroyLog log;
    auto d = std::make_unique<Derivado>();

    auto pessoa = std::make_unique<Pessoa>();
    pessoa->SetDocumentos(ArrayOfstring{QStringLiteral("1"), QStringLiteral("2")});  // strings: only released
    auto nascimento = std::make_unique<soap::TXSDateTime>();
    auto renda = std::make_unique<soap::TXSDecimal>(QStringLiteral("1.5"));
    const soap::TRemotable* nascimentoRaw = nascimento.get();
    const soap::TRemotable* rendaRaw = renda.get();
    pessoa->SetNascimento(std::move(nascimento));
    pessoa->SetRenda(std::move(renda));
    const soap::TRemotable* pessoaRaw = pessoa.get();
    d->SetCliente(std::move(pessoa));

    auto i1 = std::make_unique<Item>();
    auto child = std::make_unique<Item>();
    const soap::TRemotable* childRaw = child.get();
    ArrayOfItem filhos;
    filhos.push_back(std::move(child));
    i1->SetFilhos(std::move(filhos));
    auto quantidade = std::make_unique<soap::TXSDecimal>(qint64(2));
    const soap::TRemotable* quantidadeRaw = quantidade.get();
    i1->SetQuantidade(std::move(quantidade));
    const soap::TRemotable* i1Raw = i1.get();
    auto i2 = std::make_unique<Item>();
    const soap::TRemotable* i2Raw = i2.get();
    ArrayOfItem itens;
    itens.push_back(std::move(i1));
    itens.push_back(nullptr);  // an empty slot frees nothing
    itens.push_back(std::move(i2));
    d->SetItens(std::move(itens));

    // Each slot is emptied before its item goes.
    const Base* owner = d.get();
    std::vector<bool> slotEmptyWhenDestroyed;
    std::vector<const soap::TRemotable*> topItems{i1Raw, nullptr, i2Raw};
    Probe::Owner = owner;
    Probe::Items = &topItems;
    Probe::Result = &slotEmptyWhenDestroyed;
    // This observer takes the place of the one DestroyLog installed, so it has to fill Seen
    // itself. It also looks up the destroyed object's index k in topItems and notes whether the
    // owner's slot k is already null. Just i1 and i2 match, at 0 and 2, which gives two results.
    soap::TRemotable::SetDestroyObserver([](const soap::TRemotable* o) {
        DestroyLog::Current->Seen.push_back(o);
        for (std::size_t k = 0; k < Probe::Items->size(); ++k)
            if ((*Probe::Items)[k] == o)
                Probe::Result->push_back((*Probe::Owner->Itens())[k] == nullptr);
    });
    const soap::TRemotable* dRaw = d.get();
    d.reset();

    // An Item frees its Filhos, then its Quantidade, then reports itself, so the child precedes
    // the decimal. The owner comes last. The strings of Documentos and the null slot leave no
    // entry.
    const std::vector<const soap::TRemotable*> expected{
        nascimentoRaw, rendaRaw,      pessoaRaw,  // the derived level's object, depth first
        childRaw,      quantidadeRaw, i1Raw,
        i2Raw,  // then the base level's array, item by item
        dRaw};
    EXPECT_EQ(log.Seen, expected);
    EXPECT_EQ(slotEmptyWhenDestroyed, (std::vector<bool>{true, true}));
}

TEST(ContractObject, AnElementClassIsItsTypeClass) {
    Derivado2 e;
    e.SetCodigo(3);
    EXPECT_EQ(&e.TypeInfo(), &Derivado2::StaticTypeInfo());
    EXPECT_TRUE(soap::InheritsFrom(e.TypeInfo(), Base::StaticTypeInfo()));
    // Derivado2 declares no properties of its own; Codigo reaches it by inheritance, as the next
    // check shows.
    EXPECT_TRUE(Derivado2::StaticTypeInfo().Props.empty());
    EXPECT_EQ(e.Codigo(), 3);
}

TEST(ContractObject, ReferencedDocumentOutlivesItsHolder) {
    std::shared_ptr<soap::TXMLDocument> doc =
        soap::TXMLDocument::Parse("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    auto holder = std::make_unique<DocumentoRef>();
    holder->Setschema(doc);
    // One reference is doc itself, the other is the holder's. Once the holder is gone the count is
    // back at 1 and the document can still be read through doc.
    EXPECT_EQ(doc.use_count(), 2);
    holder.reset();
    EXPECT_EQ(doc.use_count(), 1);
    EXPECT_EQ(doc->DocumentElement().Name, QStringLiteral("schema"));
}

}  // namespace
