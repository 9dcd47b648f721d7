// Members' owned ships. Each account owns one ship until a test seeds its
// hangar; every ship is offered to operations unless it says otherwise.
export function ownedShip(ownerId, index, fields = {}) {
  return {
    id: `own-${ownerId}-${index + 1}`,
    definitionId: "def-1",
    definitionName: "Cutlass Black",
    nickname: "",
    ownerId,
    contributable: true,
    ...fields,
  };
}

// `hangar {accountId: [ship]}`: ships completed from the default one.
export function seedHangar(store, hangar) {
  store.hangar ??= new Map();
  for (const [ownerId, ships] of Object.entries(hangar))
    store.hangar.set(
      ownerId,
      ships.map((s, i) => ownedShip(ownerId, i, s)),
    );
}
