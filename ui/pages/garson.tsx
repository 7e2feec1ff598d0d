import { createRoot } from "react-dom/client";
import "../core/base.css";
import { setWindowTitle } from "../core/host";
import { WaiterRoot, WAITER_TITLE } from "../core/root/WaiterRoot";
import { installFeatures } from "../app/features";

setWindowTitle(WAITER_TITLE);
installFeatures();
createRoot(document.getElementById("root")!).render(<WaiterRoot />);
