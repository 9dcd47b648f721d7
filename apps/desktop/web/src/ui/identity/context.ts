import { createContext, useContext } from "react";
import type { IdentityPort } from "./port";

const Missing: IdentityPort = {
  saveProfile: async () => "no identity service",
  setCustomStatus: async () => "no identity service",
  saveWorkspace: async () => "no identity service",
  profileImage: async () => null,
  choosePicture: async () => null,
};

export const IdentityContext = createContext<IdentityPort>(Missing);

/** The identity port the root hands to the identity views. */
export const useIdentity = (): IdentityPort => useContext(IdentityContext);
