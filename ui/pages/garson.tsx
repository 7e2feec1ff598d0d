import { createRoot } from "react-dom/client";
import "../core/base.css";
import { setWindowTitle } from "../core/host";
import { WaiterRoot, WAITER_TITLE } from "../core/root/WaiterRoot";

setWindowTitle(WAITER_TITLE);
createRoot(document.getElementById("root")!).render(<WaiterRoot />);
